#pragma once
// Excel binary workbooks (.xlsb): the same package as an .xlsx, with records in place of XML in
// the workbook, its sheets, shared strings and styles. Sheets come in workbook order through
// their relationships, hidden ones included; values show through the same number formats as
// the .xlsx reader's.

#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"

#include <memory>
#include <string>

namespace tonalith {

// Opens the binary workbook whose workbook part (stored name) is workbookPart. Throws Failure
// naming the file when the workbook part cannot be read.
std::unique_ptr<WorkbookReader> OpenXlsbWorkbook(std::unique_ptr<Package> package, const std::string& workbookPart);

}  // namespace tonalith
