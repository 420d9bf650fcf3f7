/*
 * Stores a sheet's displayed texts in blocks that never move and writes them as tab-delimited
 * lines. setCells appends cells to doubling cell blocks and passes their text to store. store
 * reuses the text just stored or an identical long text, and puts each text's quoting cost in
 * front of it. Running totals let writtenBytes answer before anything is written. Writing sorts
 * cell indexes only when cells came out of order and takes the last value for each cell; it builds
 * a spoken twin of each line while spoken forms exist. keepTopLeftOnly compacts cells and spoken
 * forms in place, then rebuilds the bounds.
 */
#include "sheettext.h"

#include "spreadsheet/workbooklimits.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <new>

#include <sys/mman.h>

namespace tonalith {
namespace {

// A plain loop: find_first_of with a set of four calls memchr once per byte of the text, and
// this runs for every cell stored.
bool needsQuotes(std::string_view text) {
    for (const char c : text)
        if (c == '\t' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

// quoting: what quoting adds to the text (see quotingFor), 0 when it needs none.
void appendCell(std::string& line, std::string_view text, uint32_t quoting) {
    // Unquoted text is copied as is. Otherwise it is wrapped in quotes with each inner quote
    // doubled, which adds exactly the quoting count: a"b gains 2 + 1 bytes.
    if (quoting == 0) {
        line.append(text);
        return;
    }
    line.push_back('"');
    for (char c : text) {
        if (c == '"')
            line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

// Cuts text to at most max bytes without splitting a UTF-8 character.
std::string_view cutText(std::string_view text, size_t max) {
    if (text.size() <= max)
        return text;
    // Steps back over UTF-8 continuation bytes so the cut lands before a character's first byte.
    // With max 4 and a 3-byte character starting at 2, text[4] and text[3] are continuations, so
    // the cut is at 2.
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace

void SheetTextBuilder::BlockFree::operator()(void* block) const { std::free(block); }

// A large sheet fills tens of megabytes of fresh blocks, and faulting them in one small page at
// a time costs a tenth of the whole read. Blocks of 2 MB and more are aligned for huge pages
// and marked for them (the kernel may still say no, which changes nothing but speed).
void* SheetTextBuilder::allocateBlock(size_t bytes) {
    constexpr size_t hugePage = 2u << 20;
    void* block = nullptr;
    if (bytes >= hugePage) {
        // Rounded up to whole huge pages because aligned_alloc takes a size that is a multiple of
        // the alignment: 3 MB becomes 4 MB.
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        block = std::aligned_alloc(hugePage, rounded);
        if (block)
            madvise(block, rounded, MADV_HUGEPAGE);
    } else {
        block = std::malloc(bytes);
    }
    // Both paths report failure as null, which is turned into bad_alloc so callers see the usual
    // out-of-memory exception.
    if (!block)
        throw std::bad_alloc();
    return block;
}

namespace {
// Texts this long are looked up before they are stored again; shorter ones cost less to store
// than to index.
constexpr size_t LongText = 256;
// Each stored text is preceded by its quoting count as a raw uint32_t with no alignment, hence
// memcpy for both the write and the read.
constexpr uint32_t QuotingBytes = sizeof(uint32_t);

uint32_t quotingFor(std::string_view text) {
    if (!needsQuotes(text))
        return 0;
    // Two bytes for the enclosing quotes plus one for each quote doubled: a"b needs 3.
    return 2 + static_cast<uint32_t>(std::count(text.begin(), text.end(), '"'));
}
}  // namespace

uint32_t SheetTextBuilder::quotingOf(const Cell& cell) const {
    uint32_t quoting = 0;
    // The count sits just before the text's offset, where store wrote it.
    std::memcpy(&quoting, m_textBlocks[cell.block].get() + cell.offset - QuotingBytes, QuotingBytes);
    return quoting;
}

std::pair<uint32_t, uint32_t> SheetTextBuilder::store(std::string_view text) {
    // A repeat of the text stored last is answered without hashing, so a run of one value down a
    // column costs only a comparison.
    if (m_storedAny && textOf(m_lastStored) == text)
        return {m_lastStored.block, m_lastStored.offset};
    // Only long texts are indexed; a short text seen earlier, but not just before, is stored
    // again.
    if (text.size() >= LongText) {
        if (const auto found = m_longTexts.find(text); found != m_longTexts.end())
            return found->second;
    }
    // Counted with its prefix and checked before any block is allocated, so a refusal leaves the
    // builder unchanged.
    if (m_textTotal + QuotingBytes + text.size() > limits::MaxSheetTextBytes)
        throw SheetTooLarge();
    const auto length = static_cast<uint32_t>(text.size());
    // A text that does not fit in the rest of the current block starts a new one, and the leftover
    // space is not used. Sizes double from 4 KB to 4 MB, but a text larger than that gets a block
    // of exactly its own size plus the 4-byte prefix.
    if (m_textBlockSize - m_textUsed < QuotingBytes + length) {
        constexpr uint32_t smallest = 4096, largest = 4u << 20;
        const uint32_t next = m_textBlockSize == 0 ? smallest : std::min(m_textBlockSize * 2, largest);
        m_textBlockSize = std::max(next, QuotingBytes + length);
        m_textBlocks.emplace_back(static_cast<char*>(allocateBlock(m_textBlockSize)));
        m_textUsed = 0;
    }
    char* at = m_textBlocks.back().get() + m_textUsed;
    const uint32_t quoting = quotingFor(text);
    std::memcpy(at, &quoting, QuotingBytes);
    std::memcpy(at + QuotingBytes, text.data(), length);
    // The offset points past the prefix at the text itself, so textOf needs no adjustment and
    // quotingOf looks 4 bytes back.
    const std::pair place{static_cast<uint32_t>(m_textBlocks.size() - 1), m_textUsed + QuotingBytes};
    m_textUsed += QuotingBytes + length;
    m_textTotal += QuotingBytes + length;
    // The map key views the stored copy, not the caller's text, so it stays valid as long as the
    // blocks do.
    if (length >= LongText)
        m_longTexts.emplace(std::string_view(at + QuotingBytes, length), place);
    // Row and column are unused here; only the place and length serve the repeat check.
    m_lastStored = Cell{0, 0, place.first, place.second, length};
    m_storedAny = true;
    return place;
}

void SheetTextBuilder::setCells(uint32_t row, uint32_t column, uint32_t count, std::string_view displayedText) {
    if (displayedText.empty() || count == 0)
        return;
    // Cut before storing and counting, so length, quoting and written bytes all describe the cut
    // text.
    displayedText = cutText(displayedText, limits::MaxCellTextBytes);
    // Written so it cannot overflow: the room left is the limit minus the cells held, with that
    // count clamped to the limit.
    if (count > limits::MaxCellsPerSheet - std::min<uint64_t>(m_cellCount, limits::MaxCellsPerSheet))
        throw SheetTooLarge();
    const auto [textBlock, textOffset] = store(displayedText);
    const auto length = static_cast<uint32_t>(displayedText.size());
    const Cell first{row, column, textBlock, textOffset, length};
    // Every copy writes the same bytes, so one figure serves all count cells.
    const uint64_t written = length + quotingOf(first);

    // A cell at or before the one added last marks the builder out of order, and from then on
    // writing sorts the cell indexes.
    if (m_cellCount > 0) {
        const Cell& before = cell(m_cellCount - 1);
        if (row < before.row || (row == before.row && column <= before.column))
            m_inOrder = false;
    }
    // Block n holds 256 << n cells and starts at index (2^n - 1) * 256: index 256 opens block 1 of
    // 512 cells, and index 768 opens block 2. A block is made exactly when the next index falls
    // just past the last block.
    for (uint32_t i = 0; i < count; ++i) {
        const size_t block = cellBlockOf(m_cellCount);
        if (block == m_cellBlocks.size())
            m_cellBlocks.emplace_back(static_cast<Cell*>(allocateBlock(sizeof(Cell) << (block + FirstCellBlockBits))));
        cell(m_cellCount++) = Cell{row, column + i, textBlock, textOffset, length};
    }
    // Added once per call; a value later replaced for the same cell still counts, which is why
    // writtenBytes can run above what is written.
    m_cellBytes += written * count;

    // The first cell sets all four bounds whatever their zero defaults hold.
    if (!m_any || row > m_lastRow)
        m_lastRow = row;
    if (!m_any || column + count - 1 > m_lastColumn)
        m_lastColumn = column + count - 1;
    if (!m_any || row < m_firstRow)
        m_firstRow = row;
    if (!m_any || column < m_firstColumn)
        m_firstColumn = column;
    m_any = true;
}

uint64_t SheetTextBuilder::writtenBytes(SheetLayout layout) const {
    if (layout == SheetLayout::Spoken)
        return m_cellBytes + 2 * uint64_t{m_cellCount};  // a tab before each value, or its line's end
    const uint64_t lines = lineCount();
    // In the saved layout each line has one tab per column between the first column and the last,
    // plus one byte for its end. Three lines over columns 2 to 5 add 3 * 3 + 3 = 12 bytes to the
    // cells' text.
    return m_cellBytes + lines * (m_lastColumn - firstColumn()) + lines;
}

bool SheetTextBuilder::usedRangeHoldsCells() const {
    // A stored used range counts only when it holds every cell, noted blanks included; otherwise
    // the cells' own bounds are used.
    return m_hasUsedRange && m_usedRange.firstRow <= firstCellRow() && m_usedRange.firstColumn <= firstCellColumn() &&
           m_usedRange.lastRow >= m_lastRow && m_usedRange.lastColumn >= m_lastColumn;
}

uint32_t SheetTextBuilder::firstRow() const { return usedRangeHoldsCells() ? m_usedRange.firstRow : firstCellRow(); }

uint32_t SheetTextBuilder::firstColumn() const {
    return usedRangeHoldsCells() ? m_usedRange.firstColumn : firstCellColumn();
}

// Runs to the last row holding a value, so a noted blank below that row adds no line.
uint32_t SheetTextBuilder::lineCount() const { return m_any ? m_lastRow - firstRow() + 1 : 0; }

void SheetTextBuilder::setSpoken(uint32_t row, uint32_t column, std::string_view spoken) {
    if (spoken.empty() || m_cellCount == 0)
        return;
    const Cell& last = cell(m_cellCount - 1);
    // Only the cell stored last can take a spoken form, which keeps m_spoken in rising cell order;
    // a call for any other cell is ignored.
    if (last.row != row || last.column != column)
        return;
    std::string text(cutText(spoken, limits::MaxCellTextBytes));
    // A second spoken form for the same stored cell replaces the first.
    if (!m_spoken.empty() && m_spoken.back().cell == m_cellCount - 1)
        m_spoken.back().text = std::move(text);
    else
        m_spoken.push_back(Spoken{m_cellCount - 1, std::move(text)});
}

const std::string* SheetTextBuilder::spokenOf(size_t index, size_t& from) const {
    // In order, lines ask for rising indexes, so from only moves forward and the whole scan stays
    // linear. Out of order the indexes jump, and each lookup is a binary search.
    if (m_inOrder) {
        while (from < m_spoken.size() && m_spoken[from].cell < index)
            ++from;
    } else {
        from = static_cast<size_t>(
            std::lower_bound(m_spoken.begin(), m_spoken.end(), index,
                             [](const Spoken& spoken, size_t wanted) { return spoken.cell < wanted; }) -
            m_spoken.begin());
    }
    return from < m_spoken.size() && m_spoken[from].cell == index ? &m_spoken[from].text : nullptr;
}

void SheetTextBuilder::writeLines(const std::function<void(std::string_view)>& sendLine) const {
    writeLinesWithSpoken([&](std::string_view line, const std::string*) { sendLine(line); });
}

std::vector<uint32_t> SheetTextBuilder::cellOrder() const {
    std::vector<uint32_t> order;
    // Cells that came in order need no permutation; callers then use positions as indexes.
    if (m_inOrder)
        return order;
    order.resize(m_cellCount);
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so that of two values set for one cell the later stays later and wins.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Cell& x = cell(a);
        const Cell& y = cell(b);
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    return order;
}

void SheetTextBuilder::writeLinesWithSpoken(const std::function<void(std::string_view, const std::string*)>& send,
                                            SheetLayout layout) const {
    if (!m_any)
        return;
    const std::vector<uint32_t> order = cellOrder();
    auto indexAt = [&](size_t position) -> size_t { return m_inOrder ? position : order[position]; };
    auto at = [&](size_t position) -> const Cell& { return cell(indexAt(position)); };

    const uint32_t firstLine = firstRow();
    const uint32_t leftColumn = firstColumn();
    std::string line;
    std::string spokenLine;  // built beside the line while the sheet has spoken forms
    size_t next = 0;
    size_t spokenFrom = 0;
    const bool spokenLayout = layout == SheetLayout::Spoken;
    for (uint32_t row = firstLine; row <= m_lastRow; ++row) {
        // In the spoken layout the loop jumps straight to the next row holding a value and stops
        // once the cells run out, so empty rows give no line.
        if (spokenLayout) {
            if (next >= m_cellCount)
                break;
            row = at(next).row;  // past the rows without a value
        }
        line.clear();
        spokenLine.clear();
        bool spokenCells = false;
        uint32_t column = leftColumn;  // the column the line has reached
        const size_t first = next;
        while (next < m_cellCount && at(next).row == row) {
            // Skip to the last value given for this cell.
            size_t last = next;
            while (last + 1 < m_cellCount && at(last + 1).row == row && at(last + 1).column == at(next).column)
                ++last;
            const Cell& found = at(last);
            // Saved layout: one tab per column moved, so a value in column 5 after one in column 2
            // gets 3 tabs. Spoken layout: no tab before a row's first value and one before each
            // later value.
            const uint32_t tabs = !spokenLayout ? found.column - column : next == first ? 0 : 1;
            // Checked before appending, so no oversized line is built or sent.
            if (line.size() + tabs + found.length + quotingOf(found) > limits::MaxLineBytes)
                throw SheetTooLarge();
            // The spoken line is built for every row while any spoken form exists, since a later
            // cell of the row may turn out to have one.
            if (!m_spoken.empty()) {
                spokenLine.append(tabs, '\t');
                const std::string* spoken = spokenOf(indexAt(last), spokenFrom);
                if (spoken)
                    appendCell(spokenLine, *spoken, quotingFor(*spoken));
                else
                    appendCell(spokenLine, textOf(found), quotingOf(found));
                // The spoken line is sent only when at least one cell had a spoken form; otherwise
                // send gets null.
                spokenCells = spokenCells || spoken;
            }
            line.append(tabs, '\t');
            column = found.column;
            appendCell(line, textOf(found), quotingOf(found));
            next = last + 1;
        }
        // The saved layout pads to the sheet's last column, so every line has the same number of
        // tabs.
        const uint32_t trailing = spokenLayout ? 0 : m_lastColumn - column;
        if (line.size() + trailing > limits::MaxLineBytes)
            throw SheetTooLarge();
        line.append(trailing, '\t');
        if (spokenCells)
            spokenLine.append(trailing, '\t');
        send(line, spokenCells ? &spokenLine : nullptr);
    }
}

void SheetTextBuilder::keepTopLeftOnly(std::vector<CellArea> areas) {
    // Sorted by first row so the sweep can admit areas as their rows are reached.
    std::sort(areas.begin(), areas.end(), [](const CellArea& a, const CellArea& b) { return a.firstRow < b.firstRow; });
    m_mergedAreas = areas;  // a heading merged across columns heads each of them
    if (areas.empty() || m_cellCount == 0)
        return;
    std::vector<uint32_t> order(m_cellCount);
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Cells that came in order are already sorted by row. Otherwise a stable sort by row alone is
    // enough, since the sweep needs rows in order, not columns.
    if (!m_inOrder)
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return cell(a).row < cell(b).row; });

    // Sweep the rows, keeping the areas that cover the current row keyed by first column, and
    // the same areas keyed by last row so they leave the sweep in time. Each area enters and
    // leaves once, so hostile numbers of areas cost no more than sorting them.
    using Active = std::multimap<uint32_t, CellArea>;
    Active active;
    std::multimap<uint32_t, Active::iterator> expiry;
    size_t nextArea = 0;
    std::vector<bool> drop(m_cellCount, false);
    for (uint32_t index : order) {
        const Cell& current = cell(index);
        // Areas whose last row lies above the current cell leave before new ones enter.
        while (!expiry.empty() && expiry.begin()->first < current.row) {
            active.erase(expiry.begin()->second);
            expiry.erase(expiry.begin());
        }
        while (nextArea < areas.size() && areas[nextArea].firstRow <= current.row) {
            const CellArea& area = areas[nextArea++];
            // An area that ends above the current row is never entered.
            if (area.lastRow >= current.row)
                expiry.emplace(area.lastRow, active.emplace(area.firstColumn, area));
        }
        // The active area with the greatest first column not past the cell's column is tested. The
        // cell is dropped when it lies within that area's columns and is not the area's top-left
        // corner.
        auto it = active.upper_bound(current.column);
        if (it == active.begin())
            continue;
        const CellArea& area = std::prev(it)->second;
        if (current.column <= area.lastColumn && !(current.row == area.firstRow && current.column == area.firstColumn))
            drop[index] = true;
    }
    // Compaction keeps the cell order and renumbers spoken forms to the cells' new indexes.
    // spokenAt walks m_spoken alongside the cells because it is in rising cell order.
    size_t kept = 0, spokenKept = 0, spokenAt = 0;
    for (size_t i = 0; i < m_cellCount; ++i) {
        const bool spoken = spokenAt < m_spoken.size() && m_spoken[spokenAt].cell == i;
        if (!drop[i]) {
            if (spoken)
                m_spoken[spokenKept++] = Spoken{kept, std::move(m_spoken[spokenAt].text)};
            cell(kept++) = cell(i);
        }
        spokenAt += spoken;
    }
    m_spoken.resize(spokenKept);
    m_cellCount = kept;
    // Cell blocks past the one holding the last kept cell are freed.
    m_cellBlocks.resize(kept == 0 ? 0 : cellBlockOf(kept - 1) + 1);
    // Bounds, cell bytes and m_any are rebuilt from the kept cells; the noted blanks and the used
    // range stay as they were.
    recomputeBounds();
}

void SheetTextBuilder::recomputeBounds() {
    m_any = m_cellCount > 0;
    m_lastRow = m_lastColumn = 0;
    m_cellBytes = 0;
    // Starts at the maximum so the first cell's minimum wins; both are reset to 0 when no cell is
    // left.
    m_firstRow = m_firstColumn = std::numeric_limits<uint32_t>::max();
    for (size_t i = 0; i < m_cellCount; ++i) {
        m_lastRow = std::max(m_lastRow, cell(i).row);
        m_lastColumn = std::max(m_lastColumn, cell(i).column);
        m_firstRow = std::min(m_firstRow, cell(i).row);
        m_firstColumn = std::min(m_firstColumn, cell(i).column);
        m_cellBytes += cell(i).length + quotingOf(cell(i));
    }
    if (!m_any)
        m_firstRow = m_firstColumn = 0;
}

// Replacing the builder with a fresh one frees every block and resets all state in one step.
void SheetTextBuilder::clear() { *this = SheetTextBuilder(); }

}  // namespace tonalith
