#pragma once
// Excel's XML Spreadsheet 2003 (.xml): one XML file holding the styles and every worksheet's
// table, read through the same XML layer as the other readers. Values show through the
// number format of their cell style, Excel's named formats ("Short Date", "Fixed", ...) taken
// as the en-US codes they stand for.

#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"

#include <memory>
#include <string>
#include <string_view>

namespace tonalith {

// Opens the spreadsheet held in the package's one part. Throws Failure naming the file when it
// is not well-formed XML or holds more than this program can keep.
std::unique_ptr<WorkbookReader> OpenXmlSpreadsheet(std::unique_ptr<Package> package, const std::string& part);

namespace xmlss {
// The format code an ss:Format value stands for: a named format's en-US code, any other value
// as it is.
std::string FormatCode(std::string_view format);
}  // namespace xmlss

}  // namespace tonalith
