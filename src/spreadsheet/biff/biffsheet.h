#pragma once
// The cells of one worksheet stream of a legacy workbook.

#include "spreadsheet/biff/biffglobals.h"
#include "spreadsheet/cellsink.h"

#include <cstdint>
#include <string_view>

namespace tonalith::biff {

// Sheets of Excel 5 to 2003 have 256 columns (A to IV); rows are counted in two bytes, so none
// lies past the last.
inline constexpr uint32_t SheetColumns = 256;

// Feeds every cell of the sheet into `out`, a sink of SheetColumns columns. Throws FormatError
// for damage, and the sink's failure for a cell showing text past the last column.
void ReadSheetCells(std::string_view stream, const SheetEntry& sheet, Globals& globals, CellSink& out);

}  // namespace tonalith::biff
