/*
 * Calculates the formula cells a reader finds without a usable stored result, in two passes per
 * sheet. readSheet first runs the reader as usual. During that pass cell() sets aside each formula
 * to calculate as a Pending entry and widens the sheet's wanted rectangle by the cells its
 * references reach. If anything is pending, load() runs the reader again over the sheets with
 * m_filling set, and cell() copies the cells inside the wanted areas into one FormulaBook.
 * Formulas found there widen the areas for another round. Each pending cell then shows the book's
 * result or its stored value, or is counted as not calculated.
 */
#include "spreadsheet/formula/workbookcalculation.h"

#include "common/failure.h"
#include "spreadsheet/cellsink.h"
#include "spreadsheet/formula/formulabook.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>

namespace tonalith::formula {
namespace {

// This moment as a serial number: days since 30 December 1899 (1 January 1904), local time.
double nowSerial(bool date1904) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate epoch(1899, 12, 30);
    // Whole days since the epoch plus the part of the day that has passed, so noon adds 0.5.
    const double days = static_cast<double>(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
    // 1462 is the number of days from 30 December 1899 to 1 January 1904, so a 1904 serial is that
    // much smaller.
    return date1904 ? days - 1462 : days;
}

}  // namespace

// Rounds of following references before the sheets still growing are read whole: a chain of
// formulas each reaching a little further would otherwise cost a reading per link.
constexpr int MaxRounds = 4;

// Each sheet starts with an empty wanted Box and an empty loaded Box, since a default Box has
// firstRow above lastRow.
WorkbookCalculation::WorkbookCalculation(std::vector<std::string> sheetNames, bool date1904, bool fullCalcOnLoad,
                                         uint64_t cellCeiling)
    : m_sheetNames(std::move(sheetNames)),
      m_date1904(date1904),
      m_fullCalcOnLoad(fullCalcOnLoad),
      m_cellCeiling(cellCeiling),
      m_wanted(m_sheetNames.size()),
      m_loaded(m_sheetNames.size()) {}

WorkbookCalculation::~WorkbookCalculation() = default;

// An empty box is covered by any box, even an empty one, so a sheet nothing is wanted from is
// never read. A non-empty box is covered only when this box holds all four of its edges.
bool WorkbookCalculation::Box::covers(const Box& other) const {
    return other.empty() || (!empty() && other.firstRow >= firstRow && other.lastRow <= lastRow &&
                             other.firstColumn >= firstColumn && other.lastColumn <= lastColumn);
}

// Grows to the bounding rectangle of both boxes. On an empty box the defaults UINT32_MAX and 0
// give way to the other's edges: empty plus rows 3-5, columns 2-4 becomes exactly that. Two boxes
// far apart also take in every cell between them.
void WorkbookCalculation::Box::add(const Box& other) {
    if (other.empty())
        return;
    firstRow = std::min(firstRow, other.firstRow);
    firstColumn = std::min(firstColumn, other.firstColumn);
    lastRow = std::max(lastRow, other.lastRow);
    lastColumn = std::max(lastColumn, other.lastColumn);
}

void WorkbookCalculation::wantWhole(uint32_t sheet) {
    if (sheet < m_wanted.size())
        m_wanted[sheet] = Box{0, 0, limits::MaxRows - 1, limits::MaxColumns - 1};
}

void WorkbookCalculation::want(const Program* program, uint32_t sheet, uint32_t row, uint32_t column) {
    if (sheet >= m_wanted.size())
        return;
    // The formula's own cell is added before anything else, so the book holds it to calculate even
    // when it refers to nothing.
    m_wanted[sheet].add(Box{row, column, row, column});
    if (!program) {
        wantWhole(sheet);  // a shared formula whose text is not known yet
        return;
    }
    // An unsupported program widens nothing beyond its own cell.
    if (!program->supported)
        return;
    // INDIRECT or OFFSET can reach cells that no reference names, so m_everything makes load()
    // read every sheet whole.
    const auto functions = Functions();
    for (const Instruction& instruction : program->code) {
        if (instruction.op != Op::Call || instruction.index >= functions.size())
            continue;
        const std::string_view name = functions[instruction.index].name;
        if (name == "INDIRECT" || name == "OFFSET")
            m_everything = true;
    }
    // A relative offset is added to the anchor and an absolute one is taken as it is, then the
    // result is clamped into the sheet. At anchor row 10, relative -3 gives row 7 and relative -20
    // gives row 0.
    const auto place = [](int32_t offset, bool relative, uint32_t anchor, uint32_t limit) {
        const int64_t at = relative ? int64_t{anchor} + offset : offset;
        return static_cast<uint32_t>(std::clamp<int64_t>(at, 0, int64_t{limit} - 1));
    };
    for (const Reference& ref : program->references) {
        // An ownSheet reference lands on the formula's own sheet; any other names its sheet by
        // index and is skipped when that index is out of range.
        const uint32_t target = ref.ownSheet ? sheet : ref.sheet;
        if (target >= m_wanted.size())
            continue;
        // Starts as the whole sheet, so a whole-column reference keeps every row and a whole-row
        // reference keeps every column.
        Box box{0, 0, limits::MaxRows - 1, limits::MaxColumns - 1};
        if (!ref.wholeColumns) {
            const uint32_t first = place(ref.row, ref.relative & Reference::RowRelative, row, limits::MaxRows);
            const uint32_t last = place(ref.lastRow, ref.relative & Reference::LastRowRelative, row, limits::MaxRows);
            // The ends are ordered, so a range written bottom-up still gives firstRow no greater
            // than lastRow.
            box.firstRow = std::min(first, last);
            box.lastRow = std::max(first, last);
        }
        if (!ref.wholeRows) {
            const uint32_t first =
                place(ref.column, ref.relative & Reference::ColumnRelative, column, limits::MaxColumns);
            const uint32_t last =
                place(ref.lastColumn, ref.relative & Reference::LastColumnRelative, column, limits::MaxColumns);
            box.firstColumn = std::min(first, last);
            box.lastColumn = std::max(first, last);
        }
        m_wanted[target].add(box);
    }
}

// The result depends on m_sheet, which load() switches to the sheet being filled, because defined
// names resolve against it.
Program WorkbookCalculation::compile(std::string_view text, uint32_t row, uint32_t column) const {
    // A name of the formula's own sheet before one of the workbook, as the book resolves them.
    const auto findName = [this](std::string_view name) -> std::optional<std::string> {
        // Names match regardless of ASCII letter case, so "rate" finds "Rate".
        const auto same = [&](const DefinedName& defined) {
            return std::equal(defined.name.begin(), defined.name.end(), name.begin(), name.end(),
                              [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
        };
        // A name scoped to m_sheet returns at once. A workbook-wide match is held as the fallback,
        // the last one found winning. Names scoped to other sheets are passed over.
        const DefinedName* workbookWide = nullptr;
        for (const DefinedName& defined : m_definedNames) {
            if (!same(defined))
                continue;
            if (defined.sheet == m_sheet)
                return defined.text;
            if (!defined.sheet)
                workbookWide = &defined;
        }
        return workbookWide ? std::optional<std::string>(workbookWide->text) : std::nullopt;
    };
    return Compile(
        text, row, column, [this](std::string_view name) { return FindSheet(m_sheetNames, name); }, findName);
}

std::shared_ptr<const Program> WorkbookCalculation::wantPending(uint32_t row, uint32_t column,
                                                                const FormulaSource& formula) {
    // An array formula over several cells wants only its own cell and keeps no program.
    if (formula.spansCells) {
        m_wanted[m_sheet].add(Box{row, column, row, column});
        return nullptr;
    }
    if (!formula.text.empty()) {
        auto program = std::make_shared<const Program>(compile(formula.text, row, column));
        want(program.get(), m_sheet, row, column);
        // The group's cell that carries the text stores its program in m_groups for the group's
        // later, textless cells. The returned null leaves the group to the book.
        if (!formula.shared)
            return program;
        m_groups.emplace(formula.group, std::move(program));
        return nullptr;
    }
    const auto group = m_groups.find(formula.group);
    // A later cell uses the group's program anchored at its own row and column, so relative
    // references shift with it. An unknown group makes want() take the whole sheet.
    want(group == m_groups.end() ? nullptr : group->second.get(), m_sheet, row, column);
    return nullptr;
}

bool WorkbookCalculation::count(const std::optional<Value>& value) {
    // m_full stays set once reached, so no further cell enters the book.
    if (m_full)
        return false;
    // Only texts longer than 15 bytes count against MaxFormulaBookTextBytes.
    const uint64_t textBytes = value && value->kind == Kind::Text && value->text.size() > 15 ? value->text.size() : 0;
    // The check comes before the increment: with a ceiling of 3, three cells are added and the
    // fourth sets m_full.
    if (m_loadedCells >= m_cellCeiling || m_loadedTextBytes + textBytes > limits::MaxFormulaBookTextBytes) {
        m_full = true;
        return false;
    }
    ++m_loadedCells;
    m_loadedTextBytes += textBytes;
    return true;
}

const WorkbookCalculation::Pending* WorkbookCalculation::compiled(uint32_t row, uint32_t column) {
    if (m_sheet != m_pendingSheet)
        return nullptr;
    // The sheet is read again in the same order: pending formulas already loaded are passed by.
    while (m_nextPending < m_pending.size() &&
           (m_pending[m_nextPending].row < row ||
            (m_pending[m_nextPending].row == row && m_pending[m_nextPending].column < column)))
        ++m_nextPending;
    // A cell with no entry, or whose entry has no program (shared or array formulas), gets nothing
    // here. A match advances the cursor, so each entry is handed out once.
    if (m_nextPending == m_pending.size() || m_pending[m_nextPending].row != row ||
        m_pending[m_nextPending].column != column || !m_pending[m_nextPending].program)
        return nullptr;
    return &m_pending[m_nextPending++];
}

bool WorkbookCalculation::cell(uint32_t row, uint32_t column, size_t style, const FormulaSource* formula,
                               std::optional<Value> stored) {
    // A formula is calculated when the workbook asks for full calculation or when the file stores
    // no result for it.
    const bool calculate = formula && (m_fullCalcOnLoad || !stored);
    // A workbook that asks for every formula to be calculated stores placeholders as results
    // (xlsxwriter stores 0): those are never shown, nor read by other formulas.
    if (calculate && m_fullCalcOnLoad)
        stored.reset();
    if (!m_filling) {
        // A group's text cell is compiled even when its own result is stored, because later cells
        // of the group may need calculating and carry no text.
        if (formula && formula->shared && !formula->text.empty() && !calculate)
            m_groups.emplace(formula->group, std::make_shared<const Program>(compile(formula->text, row, column)));
        if (calculate) {
            m_pending.push_back({row, column, style, stored, wantPending(row, column, *formula)});
        }
        // True keeps a cell that is to be calculated from being shown now.
        return calculate;
    }
    // While filling, every cell returns true because nothing read then is shown. Empty cells
    // without a formula add nothing to the book.
    if (!formula && (!stored || stored->kind == Kind::Empty))
        return true;
    // Cells outside the areas asked for still tell where the sheet's data ends.
    if (!m_loading.contains(row, column) || m_loaded[m_sheet].contains(row, column)) {
        // Cells already in m_loaded come back on every re-read; skipping them here keeps them from
        // being added or counted twice.
        m_book->noteCell(m_sheet, row, column);
        return true;
    }
    // A shared formula's first cell gives the text for the others, stored result or not.
    if (formula && formula->shared && !calculate)
        m_book->setSharedText(m_sheet, formula->group, formula->text, row, column);
    // Past the ceiling the cell stays out of the book, and readSheet then uses no calculated
    // result.
    if (!count(stored))
        return true;
    if (calculate && formula->spansCells) {
        m_book->setFormula(m_sheet, row, column, std::string_view{},
                           std::move(stored));  // without a text it is not calculated
    } else if (const Pending* pending = calculate && !formula->shared ? compiled(row, column) : nullptr) {
        m_book->setFormula(m_sheet, row, column, pending->program, std::move(stored));
        want(pending->program.get(), m_sheet, row, column);
    } else if (calculate) {
        std::optional<FormulaBook::Shared> shared;
        if (formula->shared)
            shared = FormulaBook::Shared{formula->group};
        const Program* program = m_book->setFormula(m_sheet, row, column, formula->text, std::move(stored), shared);
        // When the book gives a shared cell no program of its own, the group's program stands in
        // for want(), anchored at this cell.
        if (!program && formula->shared)
            program = m_book->groupProgram(m_sheet, formula->group);
        want(program, m_sheet, row, column);
    } else if (stored) {
        // A stored result that is not recalculated becomes a plain value, flagged when its formula
        // calls SUBTOTAL.
        m_book->setValue(m_sheet, row, column, std::move(*stored), formula && CallsSubtotal(formula->text));
    }
    return true;
}

void WorkbookCalculation::hideRow(uint32_t row) {
    // Outside filling the row is ignored.
    if (m_filling)
        m_book->setRowHidden(m_sheet, row);
}

void WorkbookCalculation::sharedFormula(uint32_t group, std::string_view text, uint32_t row, uint32_t column) {
    if (m_filling)
        m_book->setSharedText(m_sheet, group, text, row, column);
}

// The book is built once, on first use, with the defined names and the present moment. It and
// m_loaded persist across readSheet calls, so later sheets add only areas not yet loaded.
void WorkbookCalculation::load(const SheetReader& readSheet) {
    if (!m_book) {
        m_book = std::make_unique<FormulaBook>(m_sheetNames, m_date1904, nowSerial(m_date1904));
        for (const DefinedName& name : m_definedNames)
            m_book->setName(name.sheet, name.name, name.text);
    }
    // m_sheet is switched for each sheet while filling and put back afterwards, including when an
    // exception leaves.
    const uint32_t wasSheet = m_sheet;
    // Rounds repeat while a round reads some sheet and the ceiling holds. Formulas read into the
    // book widen m_wanted, and the next round loads that.
    for (int round = 0; !m_full; ++round) {
        bool read = false;
        for (size_t index = 0; index < m_sheetNames.size() && !m_full; ++index) {
            // From round MaxRounds on, each sheet with anything wanted is read whole, so the
            // following round finds it covered. With m_everything, every sheet is read whole.
            if (m_everything || round >= MaxRounds)
                if (!m_wanted[index].empty() || m_everything)
                    wantWhole(static_cast<uint32_t>(index));
            if (m_loaded[index].covers(m_wanted[index]))
                continue;
            // The sheet is read over the bounding rectangle of the old and new areas.
            m_loading = m_wanted[index];
            m_loading.add(m_loaded[index]);
            m_sheet = static_cast<uint32_t>(index);
            m_filling = true;
            // The text built while filling is thrown away.
            SheetTextBuilder ignored;
            try {
                readSheet(index, ignored);
            } catch (const SheetTooLarge&) {
                // Its cells were not needed for the text; what was read of them serves.
            } catch (const Failure&) {
                // Another sheet that cannot be read fails when it is asked for, not here:
                // formulas see what was read of it.
            } catch (...) {
                m_filling = false;
                m_sheet = wasSheet;
                throw;
            }
            m_filling = false;
            // Set only after the read, so the skip test in cell() keeps using the previous area
            // while this round runs.
            m_loaded[index] = m_loading;
            read = true;
        }
        if (!read)
            break;
    }
    m_sheet = wasSheet;
    m_book->finish();
}

void WorkbookCalculation::readSheet(size_t index, SheetTextBuilder& out, const std::vector<CellFormat>& formats,
                                    const QString& path, const SheetReader& readSheet) {
    // Each sheet starts with no pending formulas and no groups. m_groups is only consulted in the
    // first pass, so it is cleared again before filling.
    m_pending.clear();
    m_groups.clear();
    m_sheet = static_cast<uint32_t>(index);
    readSheet(index, out);
    m_groups.clear();
    // A sheet with nothing to calculate never builds or fills the book.
    if (m_pending.empty())
        return;
    m_pendingSheet = static_cast<uint32_t>(index);
    // compiled() walks m_pending from its start while this sheet is filled.
    m_nextPending = 0;
    load(readSheet);
    std::vector<Pending> pending = std::move(m_pending);
    m_pending.clear();
    static const CellFormat general;
    CellSink sink(out, path);
    const auto show = [&](const Pending& cell, const Value& value, const CellFormat& format) {
        if (value.kind == Kind::Number)
            sink.showNumber(cell.row, cell.column, value.number, format, m_date1904);
        else
            sink.show(cell.row, cell.column, DisplayText(value, format, m_date1904));
    };
    for (const Pending& cell : pending) {
        // A style index past the end of formats falls back to a default CellFormat.
        const CellFormat& format = cell.style < formats.size() ? formats[cell.style] : general;
        // Past the ceiling the book lacks cells a formula may read: no result is trusted.
        const auto result =
            m_full ? std::nullopt : m_book->calculated(static_cast<uint32_t>(index), cell.row, cell.column);
        // The book's result comes first, then the file's stored value; otherwise the cell stays
        // empty and is counted.
        if (result)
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
    // Text passes through unchanged unless the format changes text.
    case Kind::Text: return format.changesText() ? format.text(value.text) : value.text;
    // A boolean's truth is held in number.
    case Kind::Boolean: return std::string(BooleanText(value.number != 0));
    case Kind::Error: return std::string(ErrorText(value.error));
    }
    return {};
}

}  // namespace tonalith::formula
