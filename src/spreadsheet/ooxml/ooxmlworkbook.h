#pragma once
// Office Open XML workbooks (.xlsx .xlsm .xltx .xltm, and the binary .xlsb): the workbook part
// found through the package relationships, sheets in workbook order through their relationship
// targets, shared strings, number formats and the date system.

#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"

#include <memory>

namespace tonalith {

// Throws Failure naming the file when the package holds no readable workbook.
std::unique_ptr<WorkbookReader> OpenOoxmlWorkbook(std::unique_ptr<Package> package);

}  // namespace tonalith
