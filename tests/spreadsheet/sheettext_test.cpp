// The tab-delimited form of a sheet, as Excel saves it.
#include "spreadsheet/sheettext.h"

#include <gtest/gtest.h>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

struct Cell {
    uint32_t row, column;
    std::string text;
};

Lines linesOf(const std::vector<Cell>& cells, const std::vector<CellArea>& merges = {}) {
    SheetTextBuilder builder;
    for (const Cell& cell : cells)
        builder.setCell(cell.row, cell.column, cell.text);
    builder.keepTopLeftOnly(merges);
    Lines lines;
    builder.writeLines([&](std::string_view line) { lines.emplace_back(line); });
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
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"from row 1 and column A, padded to the last column",
         {{1, 2, "x"}, {2, 0, "y"}},
         {},
         {"\t\t", "\t\tx", "y\t\t"}},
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.cells, c.merges), c.lines) << c.what;
}

TEST(SheetText, ManyCellsInAnyOrderKeepTheirText) {
    // Enough cells and text to span several storage blocks, the large huge-page ones included,
    // given back to front.
    SheetTextBuilder builder;
    const uint32_t rows = 150000;
    for (uint32_t row = rows; row-- > 0;)
        builder.setCell(row, row % 3, std::string(1 + row % 200, static_cast<char>('a' + row % 26)));
    uint32_t row = 0;
    builder.writeLines([&](std::string_view line) {
        const std::string text(1 + row % 200, static_cast<char>('a' + row % 26));
        const std::string expected = std::string(row % 3, '\t') + text + std::string(2 - row % 3, '\t');
        EXPECT_EQ(line, expected) << row;
        ++row;
    });
    EXPECT_EQ(row, rows);
}

}  // namespace
}  // namespace tonalith
