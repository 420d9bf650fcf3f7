#include "spreadsheet/formula/workbookcalculation.h"

#include "common/failure.h"
#include "spreadsheet/cellsink.h"
#include "spreadsheet/formula/formulabook.h"

#include <QDateTime>

namespace tonalith::formula {
namespace {

// This moment as a serial number: days since 30 December 1899 (1 January 1904), local time.
double nowSerial(bool date1904) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
    return date1904 ? days - 1462 : days;
}

}  // namespace

WorkbookCalculation::WorkbookCalculation(std::vector<std::string> sheetNames, bool date1904, bool fullCalcOnLoad)
    : m_sheetNames(std::move(sheetNames)), m_date1904(date1904), m_fullCalcOnLoad(fullCalcOnLoad) {}

WorkbookCalculation::~WorkbookCalculation() = default;

bool WorkbookCalculation::cell(uint32_t row, uint32_t column, size_t style, const FormulaSource* formula,
                               std::optional<Value> stored) {
    const bool calculate = formula && (m_fullCalcOnLoad || !stored);
    // A workbook that asks for every formula to be calculated stores placeholders as results
    // (xlsxwriter stores 0): those are never shown, nor read by other formulas.
    if (calculate && m_fullCalcOnLoad)
        stored.reset();
    if (!m_filling) {
        if (calculate)
            m_pending.push_back({row, column, style, std::move(stored)});
        return calculate;
    }
    if (calculate && formula->spansCells) {
        m_book->setFormula(m_sheet, row, column, {}, std::move(stored));  // without a text it is not calculated
    } else if (calculate) {
        std::optional<FormulaBook::Shared> shared;
        if (formula->shared)
            shared = FormulaBook::Shared{formula->group};
        m_book->setFormula(m_sheet, row, column, formula->text, std::move(stored), shared);
    } else {
        // A shared formula's first cell gives the text for the others, stored result or not.
        if (formula && formula->shared)
            m_book->setSharedText(m_sheet, formula->group, formula->text, row, column);
        if (stored)
            m_book->setValue(m_sheet, row, column, std::move(*stored), formula && CallsSubtotal(formula->text));
    }
    return true;
}

void WorkbookCalculation::hideRow(uint32_t row) {
    if (m_filling)
        m_book->setRowHidden(m_sheet, row);
}

void WorkbookCalculation::sharedFormula(uint32_t group, std::string_view text, uint32_t row, uint32_t column) {
    if (m_filling)
        m_book->setSharedText(m_sheet, group, text, row, column);
}

void WorkbookCalculation::fill(const SheetReader& readSheet) {
    m_book = std::make_unique<FormulaBook>(m_sheetNames, m_date1904, nowSerial(m_date1904));
    for (const DefinedName& name : m_definedNames)
        m_book->setName(name.sheet, name.name, name.text);
    m_filling = true;
    try {
        for (size_t index = 0; index < m_sheetNames.size(); ++index) {
            m_sheet = static_cast<uint32_t>(index);
            SheetTextBuilder ignored;
            try {
                readSheet(index, ignored);
            } catch (const SheetTooLarge&) {
                // Its cells were not needed for the text; what was read of them serves.
            } catch (const Failure&) {
                // Another sheet that cannot be read fails when it is asked for, not here:
                // formulas see what was read of it.
            }
        }
    } catch (...) {
        m_filling = false;
        throw;
    }
    m_filling = false;
    m_book->finish();
}

void WorkbookCalculation::readSheet(size_t index, SheetTextBuilder& out, const std::vector<CellFormat>& formats,
                                    const QString& path, const SheetReader& readSheet) {
    m_pending.clear();
    m_sheet = static_cast<uint32_t>(index);
    readSheet(index, out);
    if (m_pending.empty())
        return;
    std::vector<Pending> pending = std::move(m_pending);
    m_pending.clear();
    if (!m_book)
        fill(readSheet);
    static const CellFormat general;
    CellSink sink(out, path);
    const auto show = [&](const Pending& cell, const Value& value, const CellFormat& format) {
        if (value.kind == Kind::Number)
            sink.showNumber(cell.row, cell.column, value.number, format, m_date1904);
        else
            sink.show(cell.row, cell.column, DisplayText(value, format, m_date1904));
    };
    for (const Pending& cell : pending) {
        const CellFormat& format = cell.style < formats.size() ? formats[cell.style] : general;
        if (const auto result = m_book->calculated(static_cast<uint32_t>(index), cell.row, cell.column))
            show(cell, *result, format);
        else if (cell.stored)
            show(cell, *cell.stored, format);
        else
            ++m_notCalculated;
    }
}

std::string DisplayText(const Value& value, const CellFormat& format, bool date1904) {
    switch (value.kind) {
    case Kind::Empty: return {};
    case Kind::Number: return format.number(value.number, date1904);
    case Kind::Text: return format.changesText() ? format.text(value.text) : value.text;
    case Kind::Boolean: return std::string(BooleanText(value.number != 0));
    case Kind::Error: return std::string(ErrorText(value.error));
    }
    return {};
}

}  // namespace tonalith::formula
