// One worksheet part, streamed: each cell record goes to the builder as it arrives, so a
// sheet never sits in memory as records.
#include "spreadsheet/xlsb/xlsbsheet.h"

#include "spreadsheet/cellsink.h"
#include "spreadsheet/rknumber.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xlsb/xlsbrecords.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tonalith::xlsb {
namespace {

bool isCellRecord(uint16_t type) { return type <= record::FmlaError; }

class SheetRecords {
public:
    SheetRecords(const ooxml::WorkbookContext& context, CellSink& out, const PartPlace& place)
        : m_context(context), m_out(out), m_place(place) {}

    void handle(uint16_t type, std::string_view data) {
        RecordReader in(data, type, m_place);
        if (type == record::RowHdr) {
            // A row or cell past the sheet's last row or column is kept at the edge until it
            // turns out to show text, which is then told, not left out.
            m_row = std::min(in.u32(), limits::MaxRows);
            m_inRow = true;
            return;
        }
        if (type == record::MergeCell) {
            addMerge(in);
            return;
        }
        if (type == record::WsDim) {
            setUsedRange(in);
            return;
        }
        if (!isCellRecord(type))
            return;
        // Every cell begins the same way: its column, then its cell format in the low 24 bits
        // of the next four bytes (the high ones say whether phonetic text shows).
        const uint32_t column = in.u32();
        const uint32_t style = in.u32() & 0xFFFFFF;
        if (!m_inRow)
            Damaged(m_place, QStringLiteral("a cell comes before any row"));
        m_column = std::min(column, limits::MaxColumns);
        m_out.note(m_row, m_column);
        static const CellFormat general;
        const CellFormat& format = style < m_context.formats.size() ? m_context.formats[style] : general;
        switch (type) {
        case record::CellRk: number(format, DecodeRk(in.u32())); break;
        case record::CellReal:
        case record::FmlaNum: number(format, in.f64()); break;
        case record::CellIsst: {
            const uint32_t index = in.u32();
            if (index >= m_context.strings.size())
                Damaged(m_place, QLatin1String(MissingSharedString));
            text(format, m_context.strings.at(index));
            break;
        }
        case record::CellSt:
        case record::FmlaString: text(format, in.wideString()); break;
        case record::CellBool:
        case record::FmlaBool: show(BooleanText(in.u8() != 0)); break;
        case record::CellError:
        case record::FmlaError: show(ErrorCodeText(in.u8())); break;
        default: break;  // a blank cell: formatting only
        }
    }

private:
    void number(const CellFormat& format, double value) {
        m_out.showNumber(m_row, m_column, value, [&](double v) { return format.number(v, m_context.date1904); });
        if (format.showsDate() && std::isfinite(value))
            m_out.setSpoken(m_row, m_column, format.spoken(value, m_context.date1904));
    }

    void text(const CellFormat& format, std::string_view value) {
        if (format.changesText())
            show(format.text(value));
        else
            show(value);
    }

    void show(std::string_view value) { m_out.show(m_row, m_column, value); }

    // A range of cells: first row, last row, first column, last column. Empty when it cannot
    // exist on a sheet, so that it is left out rather than trusted.
    static std::optional<CellArea> readArea(RecordReader& in) {
        CellArea area;
        area.firstRow = in.u32();
        area.lastRow = in.u32();
        area.firstColumn = in.u32();
        area.lastColumn = in.u32();
        if (area.firstRow <= area.lastRow && area.lastRow < limits::MaxRows && area.firstColumn <= area.lastColumn &&
            area.lastColumn < limits::MaxColumns)
            return area;
        return std::nullopt;
    }

    void setUsedRange(RecordReader& in) {
        if (const auto area = readArea(in))
            m_out.setUsedRange(*area);
    }

    void addMerge(RecordReader& in) {
        if (const auto area = readArea(in))
            m_out.addMerge(*area, m_place.part);
    }

    const ooxml::WorkbookContext& m_context;
    CellSink& m_out;
    const PartPlace& m_place;
    uint32_t m_row = 0;
    uint32_t m_column = 0;
    bool m_inRow = false;
};

}  // namespace

void ReadWorksheet(Package& package, const std::string& part, const ooxml::WorkbookContext& context,
                   SheetTextBuilder& out) {
    const PartPlace place{package.path(), part};
    CellSink sink(out, place.path);
    SheetRecords sheet(context, sink, place);
    ReadRecords(
        package, part,
        [](uint16_t type) { return isCellRecord(type) || type == record::MergeCell || type == record::WsDim; },
        [&](uint16_t type, std::string_view data) { sheet.handle(type, data); });
    sink.finish();
}

}  // namespace tonalith::xlsb
