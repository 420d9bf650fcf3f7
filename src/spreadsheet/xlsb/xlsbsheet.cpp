// One worksheet part, streamed: each cell record goes to the builder as it arrives, so a
// sheet never sits in memory as records.
#include "spreadsheet/xlsb/xlsbsheet.h"

#include "spreadsheet/cellsink.h"
#include "spreadsheet/formula/workbookcalculation.h"
#include "spreadsheet/rknumber.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xlsb/xlsbformula.h"
#include "spreadsheet/xlsb/xlsbrecords.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace tonalith::xlsb {
namespace {

bool isCellRecord(uint16_t type) { return type <= record::FmlaError; }
bool isFormulaRecord(uint16_t type) { return type >= record::FmlaString && type <= record::FmlaError; }

using CellPlace = std::pair<uint32_t, uint32_t>;  // row, column

class SheetRecords {
public:
    SheetRecords(const ooxml::WorkbookContext& context, CellSink& out, const PartPlace& place)
        : m_context(context), m_out(out), m_place(place), m_calculation(context.calculation) {}

    void handle(uint16_t type, std::string_view data) {
        RecordReader in(data, type, m_place);
        if (type == record::RowHdr) {
            // A row or cell past the sheet's last row or column is kept at the edge until it
            // turns out to show text, which is then told, not left out.
            m_row = std::min(in.u32(), limits::MaxRows);
            m_inRow = true;
            if (m_calculation && m_calculation->wantsEveryCell() && in.remaining() >= 8) {
                in.skip(6);             // cell format, height
                if (in.u16() & 0x1000)  // fDyZero: the row is hidden
                    m_calculation->hideRow(m_row);
            }
            return;
        }
        if (type == record::ShrFmla || type == record::ArrFmla) {
            groupFormula(type, in);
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
        m_groupCell.reset();
        if (m_calculation &&
            (m_calculation->wantsEveryCell() || (isFormulaRecord(type) && m_calculation->calculatesEveryFormula())) &&
            !m_out.beyond(m_row, m_column) && calculate(type, in, style))
            return;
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
    // Hands the cell to the calculation (the reader is a copy: the cell may still be shown
    // from it); true when it is not to be shown now.
    bool calculate(uint16_t type, RecordReader in, uint32_t style) {
        std::optional<formula::Value> stored = storedValue(type, in);
        if (!isFormulaRecord(type))
            return m_calculation->cell(m_row, m_column, style, nullptr, std::move(stored));
        formula::FormulaSource source;
        // The formula itself matters only once the workbook is read for its formulas.
        if (m_calculation->wantsEveryCell()) {
            in.skip(2);  // flags
            source = formulaSource(in.rest());
        }
        return m_calculation->cell(m_row, m_column, style, &source, std::move(stored));
    }

    std::optional<formula::Value> storedValue(uint16_t type, RecordReader& in) const {
        using formula::Value;
        switch (type) {
        case record::CellRk: return Value::Num(DecodeRk(in.u32()));
        case record::CellReal:
        case record::FmlaNum: return Value::Num(in.f64());
        case record::CellIsst: {
            const uint32_t index = in.u32();
            if (index >= m_context.strings.size())
                Damaged(m_place, QLatin1String(MissingSharedString));
            return Value::Str(std::string(m_context.strings.at(index)));
        }
        case record::CellSt:
        case record::FmlaString: return Value::Str(in.wideString());
        case record::CellBool:
        case record::FmlaBool: return Value::Bool(in.u8() != 0);
        case record::CellError:
        case record::FmlaError: {
            const std::string_view text = ErrorCodeText(in.u8());
            if (text.empty())
                return std::nullopt;
            return Value::Err(formula::ErrorFromText(text));
        }
        default: return std::nullopt;
        }
    }

    // A formula cell's formula as the calculation takes it: text, or its place in a shared
    // formula group. Without either it is not calculated, and its stored result stands.
    formula::FormulaSource formulaSource(std::string_view data) {
        formula::FormulaSource source;
        const auto parsed = SplitParsedFormula(data);
        if (!parsed)
            return source;
        if (const auto cell = SharedFormulaCell(*parsed)) {
            source.shared = true;
            source.group = groupOf(*cell);
            // The group's formula follows its first cell's record.
            if (*cell == CellPlace{m_row, m_column})
                m_groupCell = *cell;
            return source;
        }
        if (m_context.formulaNames) {
            if (auto text = FormulaText(parsed->tokens, m_row, m_column, *m_context.formulaNames))
                source.text = std::move(*text);
        }
        return source;
    }

    // BrtShrFmla and BrtArrFmla: the range of cells and the formula they share, written in the
    // group's first cell. An array formula over several cells gives each an element of one
    // result, which is not calculated here: its cells keep their stored results.
    void groupFormula(uint16_t type, RecordReader& in) {
        const std::optional<CellPlace> groupCell = std::exchange(m_groupCell, std::nullopt);
        if (!m_calculation || !m_calculation->wantsEveryCell() || !m_context.formulaNames || in.remaining() < 16)
            return;
        const uint32_t firstRow = in.u32();
        const uint32_t lastRow = in.u32();
        const uint32_t firstColumn = in.u32();
        const uint32_t lastColumn = in.u32();
        if (type == record::ArrFmla) {
            if (firstRow != lastRow || firstColumn != lastColumn || in.remaining() < 1)
                return;
            in.skip(1);  // flags
        }
        const auto parsed = SplitParsedFormula(in.rest());
        if (!parsed)
            return;
        const CellPlace cell = groupCell.value_or(CellPlace{firstRow, firstColumn});
        if (const auto text = FormulaText(parsed->tokens, cell.first, cell.second, *m_context.formulaNames))
            m_calculation->sharedFormula(groupOf(cell), *text, cell.first, cell.second);
    }

    uint32_t groupOf(const CellPlace& cell) {
        return m_groups.emplace(cell, static_cast<uint32_t>(m_groups.size())).first->second;
    }

    void number(const CellFormat& format, double value) {
        m_out.showNumber(m_row, m_column, value, format, m_context.date1904);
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
    formula::WorkbookCalculation* m_calculation;
    uint32_t m_row = 0;
    uint32_t m_column = 0;
    bool m_inRow = false;
    std::map<CellPlace, uint32_t> m_groups;  // shared and array formulas by their first cell
    std::optional<CellPlace> m_groupCell;    // the cell record just read is a group's first
};

}  // namespace

void ReadWorksheet(Package& package, const std::string& part, const ooxml::WorkbookContext& context,
                   SheetTextBuilder& out) {
    const PartPlace place{package.path(), part};
    CellSink sink(out, place.path);
    SheetRecords sheet(context, sink, place);
    ReadRecords(
        package, part,
        [](uint16_t type) {
            return isCellRecord(type) || type == record::MergeCell || type == record::WsDim ||
                   type == record::ShrFmla || type == record::ArrFmla;
        },
        [&](uint16_t type, std::string_view data) { sheet.handle(type, data); });
    sink.finish();
}

}  // namespace tonalith::xlsb
