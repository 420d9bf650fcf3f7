#pragma once
// The join of a workbook's chunk MP3 files into its one MP3.

#include <QString>
#include <QStringList>

namespace tonalith {

// The join line as JoinMP3.bat holds it: copy /y "P1" /b + "P2" ... /b "O" (no line ending).
QString JoinCommandLine(const QStringList& parts, const QString& outputPath);

// Writes the parts, byte for byte and in order, to the output path through a FinalFile.
// Throws Failure (a part missing, a full disk); the output is then left as it was.
void JoinParts(const QStringList& parts, const QString& outputPath);

}  // namespace tonalith
