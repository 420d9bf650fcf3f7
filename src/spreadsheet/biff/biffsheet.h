#pragma once
// The cells of one worksheet stream of a legacy workbook.

#include "spreadsheet/biff/biffglobals.h"
#include "spreadsheet/sheettext.h"

#include <string_view>

namespace tonalith::biff {

// Feeds every cell of the sheet into `out`. Throws FormatError.
void ReadSheetCells(std::string_view stream, const SheetEntry& sheet, Globals& globals, SheetTextBuilder& out);

}  // namespace tonalith::biff
