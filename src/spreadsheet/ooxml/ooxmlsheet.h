#pragma once
// One worksheet part of an OOXML workbook, read into the sheet text.

#include "spreadsheet/formula/workbookcalculation.h"
#include "spreadsheet/ooxml/ooxmlshared.h"
#include "spreadsheet/package.h"
#include "spreadsheet/sheettext.h"

#include <memory>
#include <string>
#include <vector>

namespace tonalith::xlsb {
struct FormulaNames;
}

namespace tonalith::ooxml {

// What a sheet needs from the rest of the workbook.
struct WorkbookContext {
    SharedStrings strings;
    std::vector<CellFormat> formats;  // by cell style index (cellXfs)
    bool date1904 = false;
    formula::WorkbookCalculation* calculation = nullptr;     // where formulas are calculated
    std::shared_ptr<const xlsb::FormulaNames> formulaNames;  // what .xlsb formulas name
};

// Streams one worksheet part into the builder, merged areas applied.
void ReadWorksheet(Package& package, const std::string& partName, const WorkbookContext& context,
                   SheetTextBuilder& out);

}  // namespace tonalith::ooxml
