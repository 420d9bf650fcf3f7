#include "spreadsheet/cellsink.h"

#include "spreadsheet/workbookfailure.h"

namespace tonalith {

void CellSink::refusePast(uint32_t row) const {
    if (row >= m_rows)
        throw TextPastLastRow(m_path, m_rows);
    throw TextPastLastColumn(m_path, m_columns);
}

void CellSink::show(uint32_t row, uint32_t column, std::string_view text) {
    if (beyond(row, column)) {
        if (text.empty())
            return;
        refusePast(row);
    }
    m_out.setCell(row, column, text);
}

void CellSink::checkRun(uint32_t row, uint64_t rowCount, uint32_t column, uint64_t count) const {
    if (uint64_t{row} + rowCount > m_rows)
        refusePast(m_rows);
    if (uint64_t{column} + count > m_columns)
        refusePast(0);
}

void CellSink::addMerge(const CellArea& area, const std::string& part) {
    if (m_merges.size() >= limits::MaxMergedAreas)
        throw DamagedWorkbook(
            m_path, QStringLiteral("there are too many merged areas in %1").arg(QString::fromStdString(part)));
    m_merges.push_back(area);
}

void CellSink::finish() {
    m_out.keepTopLeftOnly(std::move(m_merges));
    m_merges.clear();
}

}  // namespace tonalith
