#pragma once
// Which files a folder stands for when it is dropped on the list or named on the command
// line: the workbooks by the kind their name gives. The engine reads a file by its content,
// but a folder also holds the MP3s made from it, pictures and notes, and each of those taken
// as a workbook would only end in a failure report.

#include <QString>
#include <QStringList>

namespace tonalith {

// The extensions of the kinds of workbook the engine reads, lower case, without the dot.
const QStringList& WorkbookExtensions();

// True when the file name ends with "." and one of WorkbookExtensions (letter case ignored)
// and does not start with "~" (office lock and temporary files).
bool IsWorkbookName(const QString& name);

}  // namespace tonalith
