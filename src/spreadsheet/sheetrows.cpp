// The sheet's rows with their cells, for the readings that say a row otherwise than as its
// tab-delimited line (a table read with its headings). The rows are those writeLines writes,
// so both readings go through the same cells in the same order.
#include "spreadsheet/sheettext.h"

namespace tonalith {

void SheetTextBuilder::forEachRow(
    const std::function<void(uint32_t row, const std::vector<RowCell>& cells)>& send) const {
    if (!m_any)
        return;
    const std::vector<uint32_t> order = cellOrder();
    auto indexAt = [&](size_t position) -> size_t { return m_inOrder ? position : order[position]; };
    auto at = [&](size_t position) -> const Cell& { return cell(indexAt(position)); };

    std::vector<RowCell> cells;
    size_t next = 0;
    size_t spokenFrom = 0;
    for (uint32_t row = firstRow(); row <= m_lastRow; ++row) {
        cells.clear();
        while (next < m_cellCount && at(next).row == row) {
            size_t last = next;
            while (last + 1 < m_cellCount && at(last + 1).row == row && at(last + 1).column == at(next).column)
                ++last;
            const Cell& found = at(last);
            const std::string* spoken = m_spoken.empty() ? nullptr : spokenOf(indexAt(last), spokenFrom);
            cells.push_back(RowCell{found.column, textOf(found), spoken});
            next = last + 1;
        }
        send(row, cells);
    }
}

}  // namespace tonalith
