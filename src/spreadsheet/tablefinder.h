#pragma once
// Where a sheet holds tables, found the way a reader of the sheet would find them, so that a
// listener can guess what will be read as a table:
//   - rows are taken in blocks, each ended by an empty row;
//   - a block's heading row is its first row with cells in two or more columns, when every
//     cell of that row is text and a row below it in the block holds a number, date or other
//     value in one of its columns (a heading merged across columns heads each of them);
//   - a row of one cell right above the heading row is the table's title;
//   - a table goes on, past empty rows, until the next table's title or heading row.
// Rows above the first table are no part of one.

#include "spreadsheet/sheettext.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tonalith {

struct TableStart {
    uint32_t headingRow = 0;
    std::optional<uint32_t> titleRow;
    uint64_t cellsAbove = 0;    // the sheet's cells in the rows above the heading row
    size_t longestHeading = 0;  // in bytes
};

// The text without the spaces, tabs and line breaks around it.
std::string_view Trimmed(std::string_view text);

// The tables of the sheet, top to bottom.
std::vector<TableStart> FindTables(const SheetTextBuilder& sheet);

// Whether a cell shows a value rather than text: a number as any format shows it ("1,200",
// "$1,200.50", "(12)", "76.9%", "1.5E+10"), a date or time (it has a spoken form, or it is
// digits between / - . : signs as a text file holds them), TRUE or FALSE, or an error (#N/A).
bool ShowsValue(std::string_view text, bool hasSpokenForm);

// The columns each cell of a heading row heads: its own, and every other column of a merged
// area it is the top-left cell of. `merged` is sorted by first row.
struct HeadingSpan {
    uint32_t firstColumn;
    uint32_t lastColumn;
    std::string_view text;
    const std::string* spoken;
};
std::vector<HeadingSpan> HeadingSpans(uint32_t row, const std::vector<RowCell>& cells,
                                      const std::vector<CellArea>& merged);

}  // namespace tonalith
