#pragma once
// The join of a workbook's chunk MP3 files into its one MP3.

#include <QString>
#include <QStringList>

namespace tonalith {

class FinalFile;

// Appends the parts, byte for byte and in order, to the final file (after its tag). Throws
// Failure (a part missing, a full disk); the caller then leaves the output as it was.
void JoinParts(const QStringList& parts, FinalFile& output);

}  // namespace tonalith
