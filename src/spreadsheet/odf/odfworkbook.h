#pragma once
// OpenDocument spreadsheets (.ods .ots): the displayed text of each cell, as its paragraphs
// hold it, sheet by sheet from content.xml.

#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"

#include <memory>

namespace tonalith {

// Throws Failure naming the file when the package holds no readable spreadsheet (also when
// it is password-protected).
std::unique_ptr<WorkbookReader> OpenOdfWorkbook(std::unique_ptr<Package> package);

}  // namespace tonalith
