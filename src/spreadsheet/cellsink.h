#pragma once
// Where every reader hands a sheet's cells: one place that keeps them to the sheet's bounds and
// the limits, collects the merged areas under one cap, shows a number through its format with
// its spoken form (#NUM! for a number that is none, as Excel shows it), and words the refusal
// of text past the last row or column the same way for every format.

#include "spreadsheet/displaytext.h"
#include "spreadsheet/sheettext.h"
#include "spreadsheet/workbooklimits.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace tonalith {

class CellSink {
public:
    // path names the workbook in failures; rows and columns are the sheet's size in its format
    // (the older formats hold fewer).
    CellSink(SheetTextBuilder& out, const QString& path, uint32_t rows = limits::MaxRows,
             uint32_t columns = limits::MaxColumns)
        : m_out(out), m_path(path), m_rows(rows), m_columns(columns) {}

    // This sheet is held together with the sheets read before it, which hold `cells` cells and
    // `textBytes` bytes of text: from now on show() throws SheetTooLarge rather than take the
    // workbook past limits::MaxCellsPerWorkbook or limits::MaxWorkbookTextBytes.
    void heldAfter(uint64_t cells, uint64_t textBytes) {
        m_held = true;
        m_cellsBefore = cells;
        m_textBefore = textBytes;
    }

    uint32_t rows() const { return m_rows; }
    uint32_t columns() const { return m_columns; }
    // Whether a place lies past the sheet's last row or column. Readers keep such places at
    // the edge (rows(), columns()) until they turn out to show text.
    bool beyond(uint32_t row, uint32_t column) const { return row >= m_rows || column >= m_columns; }

    // A cell the file holds, with or without a value: the used range starts at it.
    void note(uint32_t row, uint32_t column) {
        if (!beyond(row, column))
            m_out.noteCell(row, column);
    }
    // The text a cell shows. Empty text past the sheet is nothing lost and passed over; other
    // text there is refused, not left out (TextPastLastRow, TextPastLastColumn).
    void show(uint32_t row, uint32_t column, std::string_view text);
    // The same text in `count` cells of `rowCount` rows from (row, column) on: one repeated
    // cell or row. Refused when text would lie past the sheet; the rows are not made here.
    void checkRun(uint32_t row, uint64_t rowCount, uint32_t column, uint64_t count) const;
    // A number as its cell's format shows it, and, when the format shows it as a date or time,
    // how it is said; an infinity or NaN shows as #NUM!. Every reader and the formula results
    // come through here, so a number looks and sounds the same whichever file it came from.
    void showNumber(uint32_t row, uint32_t column, double value, const CellFormat& format, bool date1904);

    // How a cell that shows a date or time is said, given after its shown text.
    void setSpoken(uint32_t row, uint32_t column, std::string_view spoken) {
        if (!beyond(row, column))
            m_out.setSpoken(row, column, spoken);
    }

    void setUsedRange(const CellArea& range) { m_out.setUsedRange(range); }
    // A merged area; throws a damage failure naming `part` past limits::MaxMergedAreas.
    void addMerge(const CellArea& area, const std::string& part);
    // Ends the sheet: a merged area shows its value in its top-left cell only.
    void finish();

    SheetTextBuilder& builder() { return m_out; }
    const QString& path() const { return m_path; }

private:
    [[noreturn]] void refusePast(uint32_t row) const;

    SheetTextBuilder& m_out;
    const QString& m_path;
    uint32_t m_rows;
    uint32_t m_columns;
    std::vector<CellArea> m_merges;
    bool m_held = false;  // see heldAfter()
    uint64_t m_cellsBefore = 0;
    uint64_t m_textBefore = 0;
};

}  // namespace tonalith
