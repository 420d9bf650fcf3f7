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

// False for a file named .xml that holds an XML document other than a workbook (notes,
// settings, an export of some other program): a folder scan passes it over without a word, as
// the engine would only refuse it. Any other file is left to the engine; only an .xml file's
// head is read.
bool MayBeWorkbookFile(const QString& path);

}  // namespace tonalith
