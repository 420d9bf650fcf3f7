/*
 * Keeps each reader's cells within the sheet and workbook limits: show() passes over empty text
 * past the edge and refuses other text, showNumber() formats numbers, and finish() hands the
 * collected merges to the builder.
 */
#include "spreadsheet/cellsink.h"

#include "spreadsheet/workbookfailure.h"

#include <cmath>

namespace tonalith {

// The row alone picks the failure, so callers pass m_rows to name the last row and 0 to name the
// last column.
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
    // The cell count is checked before this cell is added, while the byte total already includes
    // its text.
    if (m_held && (m_cellsBefore + m_out.cellCount() >= limits::MaxCellsPerWorkbook ||
                   m_textBefore + m_out.textBytes() + text.size() > limits::MaxWorkbookTextBytes))
        throw SheetTooLarge();
    m_out.setCell(row, column, text);
}

void CellSink::showNumber(uint32_t row, uint32_t column, double value, const CellFormat& format, bool date1904) {
    if (!std::isfinite(value)) {
        show(row, column, "#NUM!");
        return;
    }
    show(row, column, format.number(value, date1904));
    if (format.showsDate())
        setSpoken(row, column, format.spoken(value, date1904));
}

void CellSink::checkRun(uint32_t row, uint64_t rowCount, uint32_t column, uint64_t count) const {
    // The sums are widened to 64 bits so that a huge run cannot wrap back inside the sheet.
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
    // A moved-from vector's contents are unspecified, so clearing leaves a known empty list.
    m_merges.clear();
}

}  // namespace tonalith
