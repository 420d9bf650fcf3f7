#pragma once
// Collects the displayed text of a sheet's cells and writes the sheet as tab-delimited lines,
// as Excel's text export writes its used range: one line per row from the used range's first
// row to the last row that holds a value, cells from its first column to the sheet's last used
// column, padded with tabs to that width. A cell holding a tab, a double quote or a line break
// is enclosed in double quotes with inner quotes doubled.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tonalith {

// A rectangle of cells, 0-based and inclusive.
struct CellArea {
    uint32_t firstRow = 0;
    uint32_t firstColumn = 0;
    uint32_t lastRow = 0;
    uint32_t lastColumn = 0;
};

// One cell of a row, for a reader that takes the sheet apart rather than writing its lines
// (see SheetTextBuilder::forEachRow). The views point into the builder.
struct RowCell {
    uint32_t column;
    std::string_view text;
    const std::string* spoken;  // how the cell is said, or null where that is its text
};

// Thrown when a sheet holds more cells or text than the builder may keep (see
// workbooklimits.h); whoever knows the file turns it into a plain failure.
class SheetTooLarge : public std::length_error {
public:
    SheetTooLarge() : std::length_error("sheet too large") {}
};

// How a sheet's lines are laid out. Saved: as Excel saves a sheet as tab-delimited text, a line
// for every row and a tab for every column of the area in use. Spoken: the rows without a value
// left out, one tab between neighbouring values whatever lies between them, nothing after the
// last. The voice hears the same from both; empty cells and rows cost nothing in the second.
enum class SheetLayout { Saved, Spoken };

class SheetTextBuilder {
public:
    SheetTextBuilder() = default;
    SheetTextBuilder(SheetTextBuilder&&) noexcept = default;
    SheetTextBuilder& operator=(SheetTextBuilder&&) noexcept = default;

    // Row and column are 0-based. Cells may arrive in any order; a later value for the same
    // cell replaces an earlier one. Empty text counts as no value; text longer than a cell
    // can hold is cut. Throws SheetTooLarge past the limits.
    void setCell(uint32_t row, uint32_t column, std::string_view displayedText) {
        setCells(row, column, 1, displayedText);
    }
    // The same text in count cells of one row from column on. The text is kept once, here and
    // whenever the same long text comes again (a shared string in many cells), so what is held
    // grows with the cells, not with the text they repeat. The limit on cells is checked
    // before anything is added.
    void setCells(uint32_t row, uint32_t column, uint32_t count, std::string_view displayedText);
    // What a cell says where that is not what it shows (a date said in words). Given after the
    // cell's text, it holds for as long as that text does: a later value for the cell drops it.
    void setSpoken(uint32_t row, uint32_t column, std::string_view spoken);
    // A merged area shows its value in its top-left cell only: drops every value inside these
    // areas except at their top-left corners.
    void keepTopLeftOnly(std::vector<CellArea> areas);
    // The used range the file stores; its first row and column are where the text starts. A
    // range that leaves out a cell is stale and not used; without one the text starts at the
    // first row and the first column that hold a cell.
    void setUsedRange(const CellArea& range) {
        m_usedRange = range;
        m_hasUsedRange = true;
    }
    // A cell the file holds that shows nothing (a blank cell with a format, a formula whose
    // result is empty text): the used range starts at it as at any other cell, though the
    // lines still end at the last value.
    void noteCell(uint32_t row, uint32_t column) {
        if (!m_anyNoted || row < m_notedRow)
            m_notedRow = row;
        if (!m_anyNoted || column < m_notedColumn)
            m_notedColumn = column;
        m_anyNoted = true;
    }

    size_t cellCount() const { return m_cellCount; }
    // The text held in memory: each text kept once.
    uint64_t textBytes() const { return m_textTotal; }
    // The bytes writeLines sends, each line counted with one more byte for its line ending;
    // known before anything is written. Exact unless a cell was given twice, then more; in the
    // spoken layout at most this.
    uint64_t writtenBytes(SheetLayout layout = SheetLayout::Saved) const;

    // Number of lines the sheet will have (from the first line to the last row holding a
    // value, or 0).
    uint32_t lineCount() const;
    // Calls sendLine once per line, in row order, without line endings. Throws SheetTooLarge
    // for a line longer than the line limit, before that line is sent.
    void writeLines(const std::function<void(std::string_view line)>& sendLine) const;
    // The same, with each line also as it is said: spoken is the line with the spoken form of
    // each cell that has one in place of its text, or null when no cell of the line has one.
    void writeLinesWithSpoken(const std::function<void(std::string_view line, const std::string* spoken)>& send,
                              SheetLayout layout = SheetLayout::Saved) const;

    // The rows the lines stand for, in order, each with its cells in column order (the value
    // given last for a cell), an empty row with none. Defined in sheetrows.cpp.
    void forEachRow(const std::function<void(uint32_t row, const std::vector<RowCell>& cells)>& send) const;
    // The columns every line spans, first and last.
    uint32_t lineFirstColumn() const { return firstColumn(); }
    uint32_t lineLastColumn() const { return m_lastColumn; }
    // The merged areas keepTopLeftOnly was given, by first row.
    const std::vector<CellArea>& mergedAreas() const { return m_mergedAreas; }

    void clear();

private:
    struct Cell {
        uint32_t row;
        uint32_t column;
        uint32_t block;   // text block
        uint32_t offset;  // in that block
        uint32_t length;
    };
    // Cells and text live in blocks that never move, so growing never copies what is stored.
    // Cell blocks double in size from 256 cells; text blocks from 4 KB up to 4 MB, so a small
    // sheet stays small.
    static constexpr unsigned FirstCellBlockBits = 8;
    static size_t cellBlockOf(size_t index) { return std::bit_width((index >> FirstCellBlockBits) + 1) - 1; }
    static size_t cellBlockStart(size_t block) { return ((size_t{1} << block) - 1) << FirstCellBlockBits; }

    Cell& cell(size_t index) {
        const size_t block = cellBlockOf(index);
        return m_cellBlocks[block][index - cellBlockStart(block)];
    }
    const Cell& cell(size_t index) const { return const_cast<SheetTextBuilder*>(this)->cell(index); }
    std::string_view textOf(const Cell& cell) const {
        return {m_textBlocks[cell.block].get() + cell.offset, cell.length};
    }
    // Each text is stored after the number of bytes its quoting adds when written.
    uint32_t quotingOf(const Cell& cell) const;
    // The cells' indexes in row and column order, for cells that did not come in order (for
    // the same cell the value set last wins); empty when they came in order.
    std::vector<uint32_t> cellOrder() const;
    // Where a text is stored: {block, offset}, storing it when it is not held yet.
    std::pair<uint32_t, uint32_t> store(std::string_view text);
    void recomputeBounds();
    // The row and column the text starts at (see setUsedRange), and the first ones that hold
    // a cell, with or without a value.
    uint32_t firstRow() const;
    uint32_t firstColumn() const;
    uint32_t firstCellRow() const { return m_anyNoted ? std::min(m_firstRow, m_notedRow) : m_firstRow; }
    uint32_t firstCellColumn() const { return m_anyNoted ? std::min(m_firstColumn, m_notedColumn) : m_firstColumn; }
    bool usedRangeHoldsCells() const;

    struct BlockFree {
        void operator()(void* block) const;
    };
    template <typename T>
    using Block = std::unique_ptr<T[], BlockFree>;
    // Storage for a block; large ones are backed by huge pages where the system offers them.
    static void* allocateBlock(size_t bytes);

    std::vector<Block<Cell>> m_cellBlocks;
    size_t m_cellCount = 0;
    std::vector<Block<char>> m_textBlocks;
    uint32_t m_textBlockSize = 0;  // of the last text block
    uint32_t m_textUsed = 0;       // in the last text block
    uint64_t m_textTotal = 0;
    uint64_t m_cellBytes = 0;  // the written text of every cell, quoting included
    // Long texts already stored, by content; the views point into the text blocks.
    std::unordered_map<std::string_view, std::pair<uint32_t, uint32_t>> m_longTexts;
    // Spoken forms by the index of the cell they were given for, in rising order: setSpoken
    // only ever speaks for the cell stored last. A later value for the same cell is another
    // cell, without one, so the spoken form goes with the value it was given for.
    struct Spoken {
        size_t cell;
        std::string text;
    };
    // The spoken form of the cell at index, or null; from is where to start looking, for
    // lines written in the order the cells came.
    const std::string* spokenOf(size_t index, size_t& from) const;
    std::vector<Spoken> m_spoken;
    Cell m_lastStored{};  // the text stored last, for a text that comes again at once
    bool m_storedAny = false;
    uint32_t m_firstRow = 0;
    uint32_t m_firstColumn = 0;
    uint32_t m_lastRow = 0;
    uint32_t m_lastColumn = 0;
    CellArea m_usedRange;
    bool m_hasUsedRange = false;
    std::vector<CellArea> m_mergedAreas;
    uint32_t m_notedRow = 0;  // the first row and column of the cells noted without a value
    uint32_t m_notedColumn = 0;
    bool m_anyNoted = false;
    bool m_any = false;
    bool m_inOrder = true;  // every cell came after the one before it, row by row
};

}  // namespace tonalith
