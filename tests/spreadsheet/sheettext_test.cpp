// The tab-delimited form of a sheet, as Excel saves it.
#include "spreadsheet/sheettext.h"

#include <gtest/gtest.h>

#include <optional>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

struct Cell {
    uint32_t row, column;
    std::string text;
};

// Feeds a SheetTextBuilder in a fixed order: the stored used range first, then every cell, then
// the merges, so keepTopLeftOnly sees every cell it may drop. A CellArea reads as first row, first
// column, last row, last column, all counted from zero: the used range {2, 0, 6, 4} below is
// A3:E7.
Lines linesOf(const std::vector<Cell>& cells, const std::vector<CellArea>& merges = {},
              std::optional<CellArea> usedRange = std::nullopt) {
    SheetTextBuilder builder;
    if (usedRange)
        builder.setUsedRange(*usedRange);
    for (const Cell& cell : cells)
        builder.setCell(cell.row, cell.column, cell.text);
    builder.keepTopLeftOnly(merges);
    Lines lines;
    builder.writeLines([&](std::string_view line) { lines.emplace_back(line); });
    // lineCount() is known before any line is written, so it must agree with the number of lines
    // writeLines actually hands out.
    EXPECT_EQ(lines.size(), builder.lineCount());
    return lines;
}

TEST(SheetText, LinesAsExcelWritesThem) {
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        std::vector<CellArea> merges;
        Lines lines;
    };
    // Fields are tab-separated and every line is padded to the last column in use. In the second
    // case the values sit at (1,2) and (2,0): the text starts at row 1 and column 0 and ends at
    // column 2, so row 1 is two empty fields then x, and row 2 is y then two tabs. The merge {0,
    // 0, 1, 2} covers rows 0 to 1 and columns 0 to 2: it drops (0,1) and (1,1) but leaves (1,3)
    // and (2,0).
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"from the first row and column holding a value, padded to the last column",
         {{1, 2, "x"}, {2, 0, "y"}},
         {},
         {"\t\tx", "y\t\t"}},
        {"cells in any order; the last value for a cell wins", {{0, 1, "b"}, {0, 0, "a"}, {0, 1, "B"}}, {}, {"a\tB"}},
        {"quotes around tabs, quotes and line breaks only",
         {{0, 0, "t\tab"}, {0, 1, "q\"uote"}, {0, 2, "two\nlines"}, {0, 3, "cr\r"}, {0, 4, "a, b"}},
         {},
         {"\"t\tab\"\t\"q\"\"uote\"\t\"two\nlines\"\t\"cr\r\"\ta, b"}},
        {"merged areas keep only their top-left value",
         {{0, 0, "keep"}, {0, 1, "drop"}, {1, 1, "drop"}, {1, 3, "out"}, {2, 0, "also"}},
         {{0, 0, 1, 2}},
         {"keep\t\t\t", "\t\t\tout", "also\t\t\t"}},
        {"a merge over a lone trailing value shrinks the sheet", {{0, 0, "a"}, {3, 4, "gone"}}, {{2, 3, 5, 6}}, {"a"}},
        {"a merge over the first value moves the start", {{0, 1, "gone"}, {2, 2, "c"}}, {{0, 0, 0, 1}}, {"c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.cells, c.merges), c.lines) << c.what;
}

// The used range a file stores decides the first line and column, unless it leaves out a value.
TEST(SheetText, StartsAtTheStoredUsedRange) {
    struct Case {
        const char* what;
        CellArea used;
        std::vector<Cell> cells;
        Lines lines;
    };
    // A stored range counts only when it holds every value. With x at (2,1), {0, 0, 9, 9} moves
    // the start to A1 but the text still ends at x. {0, 0, 0, 0} and {3, 3, 9, 9} each miss a
    // value and are set aside, so the text starts at the first value's row and column.
    const std::vector<Case> cases = {
        {"pivot table in A3:E7",
         {2, 0, 6, 4},
         {{2, 0, "Sum"}, {6, 4, "9"}},
         {"Sum\t\t\t\t", "\t\t\t\t", "\t\t\t\t", "\t\t\t\t", "\t\t\t\t9"}},
        {"formatted cells before the values", {0, 0, 9, 9}, {{2, 1, "x"}}, {"\t", "\t", "\tx"}},
        {"a stale A1 range", {0, 0, 0, 0}, {{2, 1, "x"}, {3, 2, "y"}}, {"x\t", "\ty"}},
        {"a range that starts after a value", {3, 3, 9, 9}, {{1, 1, "a"}, {2, 4, "b"}}, {"a\t\t\t", "\t\t\tb"}},
        {"an empty sheet stays empty", {0, 0, 4, 4}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.cells, {}, c.used), c.lines) << c.what;
}

// Cells that show nothing (blank cells with a format, empty formula results) still belong to
// the used range: the text may start at them, but does not end at them.
TEST(SheetText, CellsWithoutAValueCountWhereTheTextStarts) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> blanks;
        std::optional<CellArea> used;
        Lines lines;
    };
    // The start takes the smallest row and the smallest column separately. Blanks at (5,0) and
    // (2,7) with x at (2,1) start at row 2, column 0, giving "\tx". A stored range that misses a
    // blank is set aside, just as one that misses a value is.
    const std::vector<Case> cases = {
        {"a blank cell before the value", {{0, 0}}, std::nullopt, {"\t", "\t", "\tx"}},
        {"blank cells after the value", {{5, 0}, {2, 7}}, std::nullopt, {"\tx"}},
        {"a stored range that leaves out a blank cell", {{0, 0}}, CellArea{1, 1, 2, 1}, {"\t", "\t", "\tx"}},
        {"a stored range that holds them all", {{1, 1}}, CellArea{1, 1, 2, 1}, {"", "x"}},
    };
    // Built by hand because only these cells go through noteCell, which records a cell without
    // text; each case then adds x at (2,1).
    for (const Case& c : cases) {
        SheetTextBuilder builder;
        if (c.used)
            builder.setUsedRange(*c.used);
        for (const auto& [row, column] : c.blanks)
            builder.noteCell(row, column);
        builder.setCell(2, 1, "x");
        Lines lines;
        builder.writeLines([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(SheetText, ManyCellsInAnyOrderKeepTheirText) {
    // Enough cells and text to span several storage blocks, the large huge-page ones included,
    // given back to front.
    SheetTextBuilder builder;
    const uint32_t rows = 150000;
    // Counts down from rows - 1 to 0. The test happens before the decrement, so the unsigned
    // counter never wraps below zero inside the body.
    for (uint32_t row = rows; row-- > 0;)
        builder.setCell(row, row % 3, std::string(1 + row % 200, static_cast<char>('a' + row % 26)));
    uint32_t row = 0;
    builder.writeLines([&](std::string_view line) {
        const std::string text(1 + row % 200, static_cast<char>('a' + row % 26));
        // The last column in use is 2, so each line has r % 3 tabs before the text and 2 - r % 3
        // after it: row 4 puts five 'e's in column 1 and reads "\teeeee\t".
        const std::string expected = std::string(row % 3, '\t') + text + std::string(2 - row % 3, '\t');
        EXPECT_EQ(line, expected) << row;
        ++row;
    });
    // Every row gives exactly one line, with none dropped or repeated.
    EXPECT_EQ(row, rows);
}

}  // namespace
}  // namespace tonalith
