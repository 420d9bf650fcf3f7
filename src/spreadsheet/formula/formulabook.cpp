/*
 * Holds a workbook's constant cells and formulas and calculates formulas on demand. The setters
 * append cells to each sheet in any order, and finish() must run before any lookup: it sorts each
 * sheet's cells by row then column, keeps the last one given per position, builds a per-row index
 * into them and points shared-formula cells at their group's program. Cells are then found through
 * that index plus a binary search within the row. settle() and run() mark each cell's state to
 * catch loops, and past a fixed depth throw Deeper so that calculated() can finish the chain from
 * its far end on a stack of its own. columnTotal() keeps prefix sums of single columns across
 * calls until finish() clears them.
 */
#include "spreadsheet/formula/formulabook.h"

#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"
#include "spreadsheet/workbooklimits.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tonalith::formula {

// Thrown when a chain of formulas runs deeper than the stack may: the cell it reached is
// calculated first, from the bottom of the stack, and the one that asked tries again.
struct FormulaBook::Deeper {
    // Sheet index of the cell the chain reached, for calculated() to push with the slot.
    uint32_t sheet;
    // Points into that sheet's held cells, so it is only good while held is not resized, which
    // finish() does.
    Slot* slot;
};

namespace {
// Nested calculations allowed before settle() throws Deeper; run() counts them in m_depth.
constexpr int MaxDepth = 48;
// Shorter ranges are walked; running totals past this many rows in all are not kept (sliding
// windows, each from a row of its own, would gain nothing from them).
constexpr uint32_t MinRunningRows = 32;
// Cap on rows kept across every running total of the book, counted by m_runningRows; 4u << 20 is
// 4,194,304.
constexpr size_t MaxRunningRows = 4u << 20;

// Row-major order: (2, 9) comes before (3, 0).
bool before(uint32_t rowA, uint32_t columnA, uint32_t rowB, uint32_t columnB) {
    return rowA != rowB ? rowA < rowB : columnA < columnB;
}
}  // namespace

// One Sheet per name, so a sheet's index is its name's position.
FormulaBook::FormulaBook(std::vector<std::string> sheetNames, bool date1904, double now)
    : m_names(std::move(sheetNames)), m_date1904(date1904), m_now(now), m_sheets(m_names.size()) {}

FormulaBook::~FormulaBook() = default;

// Case-insensitive through QString; the first matching name wins, and nullopt means no sheet has
// that name.
std::optional<uint32_t> FindSheet(const std::vector<std::string>& names, std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (size_t i = 0; i < names.size(); ++i)
        if (QString::fromStdString(names[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<uint32_t>(i);
    return std::nullopt;
}

std::optional<uint32_t> FormulaBook::sheetNamed(std::string_view name) const { return FindSheet(m_names, name); }

// Widens the sheet's used extent without adding a cell; an unknown sheet is ignored.
void FormulaBook::noteCell(uint32_t sheet, uint32_t row, uint32_t column) {
    if (sheet >= m_sheets.size())
        return;
    m_sheets[sheet].lastRow = std::max(m_sheets[sheet].lastRow, row);
    m_sheets[sheet].lastColumn = std::max(m_sheets[sheet].lastColumn, column);
}

// Null for an unknown sheet or a group with no compiled text.
const Program* FormulaBook::groupProgram(uint32_t sheet, uint32_t group) const {
    if (sheet >= m_sheets.size())
        return nullptr;
    const auto found = m_sheets[sheet].groups.find(group);
    return found == m_sheets[sheet].groups.end() ? nullptr : m_programs[static_cast<size_t>(found->second)].get();
}

// Empty values are not stored, so an empty cell reads like no cell; formula -1 marks a constant,
// already Done.
void FormulaBook::setValue(uint32_t sheet, uint32_t row, uint32_t column, Value value, bool subtotal) {
    if (sheet >= m_sheets.size() || value.kind == Kind::Empty)
        return;
    m_sheets[sheet].held.push_back({row, column, -1, State::Done, subtotal, std::move(value)});
}

// Left unsorted and possibly repeated; finish() sorts and dedups them, which rowHidden's
// binary_search needs.
void FormulaBook::setRowHidden(uint32_t sheet, uint32_t row) {
    if (sheet < m_sheets.size())
        m_sheets[sheet].hiddenRows.push_back(row);
}

bool FormulaBook::rowHidden(uint32_t sheet, uint32_t row) const {
    if (sheet >= m_sheets.size())
        return false;
    const auto& rows = m_sheets[sheet].hiddenRows;
    return std::binary_search(rows.begin(), rows.end(), row);
}

// Compiled at the cell's own row and column, with sheet names and defined names looked up through
// this book.
const Program* FormulaBook::setFormula(uint32_t sheet, uint32_t row, uint32_t column, std::string_view text,
                                       std::optional<Value> stored, std::optional<Shared> shared) {
    if (sheet >= m_sheets.size())
        return nullptr;
    FormulaCell formula;
    formula.stored = std::move(stored);
    if (!text.empty()) {
        m_programs.push_back(std::make_shared<const Program>(Compile(
            text, row, column, [this](std::string_view name) { return sheetNamed(name); },
            [this, sheet](std::string_view name) { return nameText(sheet, name); })));
        formula.program = static_cast<int32_t>(m_programs.size() - 1);
        // A shared cell that carries text supplies its group's program; emplace keeps any program
        // the group already has.
        if (shared)
            m_sheets[sheet].groups.emplace(shared->group, formula.program);
    } else if (shared) {
        formula.group = shared->group;
    }
    // Null for a group member; a program returned stays alive while m_programs holds it.
    const Program* program = formula.program >= 0 ? m_programs[static_cast<size_t>(formula.program)].get() : nullptr;
    m_formulas.push_back(std::move(formula));
    // A formula slot starts Fresh with an empty value and is calculated on first read.
    m_sheets[sheet].held.push_back({row, column, static_cast<int32_t>(m_formulas.size() - 1), State::Fresh, false, {}});
    return program;
}

// Takes an already compiled program, shared with other cells as the caller likes, and belongs to
// no group.
void FormulaBook::setFormula(uint32_t sheet, uint32_t row, uint32_t column, std::shared_ptr<const Program> program,
                             std::optional<Value> stored) {
    if (sheet >= m_sheets.size())
        return;
    m_programs.push_back(std::move(program));
    m_formulas.push_back({static_cast<int32_t>(m_programs.size() - 1), std::move(stored), std::nullopt});
    m_sheets[sheet].held.push_back({row, column, static_cast<int32_t>(m_formulas.size() - 1), State::Fresh, false, {}});
}

// The group's text is compiled at the row and column given; a group that already has a program
// keeps it.
void FormulaBook::setSharedText(uint32_t sheet, uint32_t group, std::string_view text, uint32_t row, uint32_t column) {
    if (sheet >= m_sheets.size() || text.empty())
        return;
    m_programs.push_back(std::make_shared<const Program>(Compile(
        text, row, column, [this](std::string_view name) { return sheetNamed(name); },
        [this, sheet](std::string_view name) { return nameText(sheet, name); })));
    m_sheets[sheet].groups.emplace(group, static_cast<int32_t>(m_programs.size() - 1));
}

// Keys are uppercased byte by byte; book-wide names use UINT32_MAX as their scope, and redefining
// a name replaces its text.
void FormulaBook::setName(std::optional<uint32_t> sheet, std::string_view name, std::string_view text) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    m_definedNames[{sheet.value_or(UINT32_MAX), std::move(upper)}] = std::string(text);
}

// The sheet's own name wins over a book-wide one: with "Rate" defined on sheet 2 and book-wide,
// sheet 2 reads its own and every other sheet the book's.
std::optional<std::string> FormulaBook::nameText(uint32_t sheet, std::string_view name) const {
    if (m_definedNames.empty())
        return std::nullopt;
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const uint32_t scope : {sheet, UINT32_MAX}) {
        const auto found = m_definedNames.find({scope, upper});
        if (found != m_definedNames.end())
            return found->second;
    }
    return std::nullopt;
}

void FormulaBook::finish() {
    // Cells added since may fall inside a running total.
    m_running.clear();
    m_runningRows = 0;
    for (Sheet& sheet : m_sheets) {
        // Sorted and unique so rowHidden() can binary search.
        std::sort(sheet.hiddenRows.begin(), sheet.hiddenRows.end());
        sheet.hiddenRows.erase(std::unique(sheet.hiddenRows.begin(), sheet.hiddenRows.end()), sheet.hiddenRows.end());
        auto& held = sheet.held;
        // stable_sort keeps cells of the same position in the order they were given, which the
        // dedup loop below relies on.
        const auto order = [](const Slot& a, const Slot& b) { return before(a.row, a.column, b.row, b.column); };
        // Readers give cells row by row; only cells that came out of order cost a sort.
        if (!std::is_sorted(held.begin(), held.end(), order))
            std::stable_sort(held.begin(), held.end(), order);
        // The last value given for a cell wins.
        size_t kept = 0;
        // kept is the length of the result so far; a slot at the same position as the last kept
        // one overwrites it. Given (1,1)A, (1,1)B, (1,2)C, B replaces A and C follows, so kept
        // ends at 2.
        for (size_t i = 0; i < held.size(); ++i) {
            if (kept > 0 && held[kept - 1].row == held[i].row && held[kept - 1].column == held[i].column)
                held[kept - 1] = std::move(held[i]);
            else if (kept != i)
                held[kept++] = std::move(held[i]);
            else
                ++kept;
        }
        held.resize(kept);
        sheet.rowStarts.clear();
        if (!held.empty()) {
            sheet.firstHeldRow = held.front().row;
            // One entry per row from the first held row to the last, plus an end entry; entry r is
            // the index of the first slot with row at least firstHeldRow + r. Held rows 5, 5, 7
            // give firstHeldRow 5 and starts [0, 2, 2, 3].
            sheet.rowStarts.resize(size_t{held.back().row} - sheet.firstHeldRow + 2);
            size_t at = 0;
            for (size_t row = 0; row < sheet.rowStarts.size(); ++row) {
                while (at < held.size() && held[at].row < sheet.firstHeldRow + row)
                    ++at;
                sheet.rowStarts[row] = static_cast<uint32_t>(at);
            }
        }
        // The used extent covers every held cell as well as those noted by noteCell().
        for (const Slot& slot : sheet.held) {
            sheet.lastRow = std::max(sheet.lastRow, slot.row);
            sheet.lastColumn = std::max(sheet.lastColumn, slot.column);
            if (slot.formula >= 0) {
                FormulaCell& formula = m_formulas[static_cast<size_t>(slot.formula)];
                // A group whose text never came gives -1, which run() turns into Unsupported.
                if (formula.group) {
                    const auto found = sheet.groups.find(*formula.group);
                    formula.program = found == sheet.groups.end() ? -1 : found->second;
                }
            }
        }
    }
}

// Index of the first slot at or after (row, column) in row-major order: 0 before the first held
// row, held.size() past the last. With starts [0, 2, 2, 3], row 6 searches the empty span [2, 2)
// and gives 2, the first slot of row 7.
size_t FormulaBook::Sheet::lower(uint32_t row, uint32_t column) const {
    if (rowStarts.empty() || row < firstHeldRow)
        return 0;
    const size_t index = size_t{row} - firstHeldRow;
    if (index + 1 >= rowStarts.size())
        return held.size();
    const auto first = held.begin() + rowStarts[index];
    const auto last = held.begin() + rowStarts[index + 1];
    return static_cast<size_t>(
        std::lower_bound(first, last, column, [](const Slot& slot, uint32_t wanted) { return slot.column < wanted; }) -
        held.begin());
}

// Null unless a slot sits at exactly that position; needs finish() to have built the index.
const FormulaBook::Slot* FormulaBook::find(uint32_t sheet, uint32_t row, uint32_t column) const {
    if (sheet >= m_sheets.size())
        return nullptr;
    const Sheet& data = m_sheets[sheet];
    const size_t at = data.lower(row, column);
    if (at >= data.held.size() || data.held[at].row != row || data.held[at].column != column)
        return nullptr;
    return &data.held[at];
}

FormulaBook::Slot* FormulaBook::find(uint32_t sheet, uint32_t row, uint32_t column) {
    return const_cast<Slot*>(std::as_const(*this).find(sheet, row, column));
}

// The value given with the formula, untouched by calculation; nullopt for constants and missing
// cells.
std::optional<Value> FormulaBook::stored(uint32_t sheet, uint32_t row, uint32_t column) const {
    const Slot* slot = find(sheet, row, column);
    if (!slot || slot->formula < 0)
        return std::nullopt;
    return m_formulas[static_cast<size_t>(slot->formula)].stored;
}

// Calculates one formula cell, keeping its own stack so chains deeper than MaxDepth do not
// overflow the call stack.
std::optional<Value> FormulaBook::calculated(uint32_t sheet, uint32_t row, uint32_t column) {
    Slot* target = find(sheet, row, column);
    if (!target || target->formula < 0)
        return std::nullopt;
    // Chains longer than the stack allows are worked off from their far end.
    std::vector<std::pair<uint32_t, Slot*>> waiting{{sheet, target}};
    // The top entry is run; if it throws Deeper, the deeper cell is pushed and calculated first,
    // then the one below is run again.
    while (!waiting.empty()) {
        auto [at, slot] = waiting.back();
        // A cell finished while working off a deeper one needs no second run.
        if (slot->state == State::Done) {
            waiting.pop_back();
            continue;
        }
        // Waiting marks a cell as in progress on this stack, so a formula that reaches it again
        // gets Circular from settle().
        slot->state = State::Waiting;
        try {
            run(at, *slot);
            waiting.pop_back();
        } catch (const Deeper& deeper) {
            // Cells unwound by the throw got back their earlier state in run(); the one reached is
            // marked in progress before it is pushed.
            deeper.slot->state = State::Waiting;
            waiting.emplace_back(deeper.sheet, deeper.slot);
        }
    }
    if (target->value.notCalculated())
        return std::nullopt;
    return target->value;
}

// Reads a constant or a formula, calculating the formula first if it is still Fresh; no cell gives
// a default Value.
Value FormulaBook::cell(uint32_t sheet, uint32_t row, uint32_t column) {
    Slot* slot = find(sheet, row, column);
    if (!slot)
        return {};
    settle(sheet, *slot);
    return slot->value;
}

void FormulaBook::settle(uint32_t sheet, Slot& slot) {
    switch (slot.state) {
    case State::Done: return;
    case State::Running:
    case State::Waiting:
        // The cell is being calculated further up: it depends on itself.
        slot.value = Value::Err(Error::Circular);
        return;
    case State::Fresh: break;
    }
    // Thrown before anything is changed, so calculated() can simply retry the cell.
    if (m_depth >= MaxDepth)
        throw Deeper{sheet, &slot};
    run(sheet, slot);
}

void FormulaBook::run(uint32_t sheet, Slot& slot) {
    const FormulaCell& formula = m_formulas[static_cast<size_t>(slot.formula)];
    // Kept so that any exception leaves the cell as it was found, with its value emptied, to be
    // calculated again later.
    const State before = slot.state;
    slot.state = State::Running;
    ++m_depth;
    try {
        Value value = formula.program < 0
                          ? Value::Err(Error::Unsupported)
                          : evaluate(*m_programs[static_cast<size_t>(formula.program)], sheet, slot.row, slot.column);
        // A cell on a loop is not calculated, whatever the loop gave it on the way.
        if (slot.value.kind == Kind::Error && slot.value.error == Error::Circular)
            value = slot.value;
        slot.value = std::move(value);
    } catch (...) {
        --m_depth;
        slot.state = before;
        slot.value = {};
        throw;
    }
    --m_depth;
    slot.state = State::Done;
}

uint32_t FormulaBook::lastRow(uint32_t sheet) const { return sheet < m_sheets.size() ? m_sheets[sheet].lastRow : 0; }
uint32_t FormulaBook::lastColumn(uint32_t sheet) const {
    return sheet < m_sheets.size() ? m_sheets[sheet].lastColumn : 0;
}

// Visits only held cells inside the area, row by row, calculating each one first; gaps are skipped
// by jumping with lower().
void FormulaBook::forEach(const Area& area, const Visit& visit) {
    if (area.sheet >= m_sheets.size())
        return;
    const Sheet& sheet = m_sheets[area.sheet];
    auto& held = m_sheets[area.sheet].held;
    auto lower = [&](uint32_t row, uint32_t column) { return sheet.lower(row, column); };
    size_t at = lower(area.firstRow, area.firstColumn);
    while (at < held.size() && held[at].row <= area.lastRow) {
        Slot& slot = held[at];
        // Left of the area: jump to the area's first column in the same row.
        if (slot.column < area.firstColumn) {
            at = lower(slot.row, area.firstColumn);
            continue;
        }
        // Right of the area: jump to the next row, unless the row is UINT32_MAX and row + 1 would
        // wrap.
        if (slot.column > area.lastColumn) {
            if (slot.row == UINT32_MAX)
                break;
            at = lower(slot.row + 1, area.firstColumn);
            continue;
        }
        settle(area.sheet, slot);
        // A cell counts as a subtotal if it was given as one or its formula's program calls
        // SUBTOTAL or AGGREGATE.
        const bool subtotal =
            slot.subtotal || (slot.formula >= 0 && m_formulas[size_t(slot.formula)].program >= 0 &&
                              m_programs[size_t(m_formulas[size_t(slot.formula)].program)]->callsSubtotal);
        visit(slot.row, slot.column, slot.value, subtotal);
        ++at;
    }
}

}  // namespace tonalith::formula

namespace tonalith::formula {

// Sums the numbers in part of one column from prefix sums kept per sheet, column and first row, so
// ranges starting on the same row share and extend them. nullopt sends the caller back to walking
// the cells: more than one column, a span of fewer than MinRunningRows + 1 rows, or the row cap
// reached.
std::optional<Cells::ColumnTotal> FormulaBook::columnTotal(const Area& area) {
    if (area.sheet >= m_sheets.size() || area.firstColumn != area.lastColumn ||
        area.lastRow - area.firstRow < MinRunningRows)
        return std::nullopt;
    Sheet& sheet = m_sheets[area.sheet];
    // No held cell at or below the first row: the sum is 0 with no error.
    if (sheet.held.empty() || sheet.held.back().row < area.firstRow)
        return ColumnTotal{};
    // Clipped to the last held row, so a range down to row 1,048,575 with data up to row 99 keeps
    // only 100 sums.
    const uint32_t last = std::min(area.lastRow, sheet.held.back().row);
    const size_t rows = size_t{last} - area.firstRow + 1;
    const auto key = std::tuple{area.sheet, area.firstColumn, area.firstRow};
    auto found = m_running.find(key);
    if (found == m_running.end()) {
        if (m_runningRows + rows > MaxRunningRows)
            return std::nullopt;
        found = m_running.emplace(key, RunningTotal{}).first;
    }
    RunningTotal& running = found->second;
    // Extending the sums would pass the cap.
    if (running.sums.size() < rows && m_runningRows + (rows - running.sums.size()) > MaxRunningRows)
        return std::nullopt;
    // Each new row's sum is the previous one plus the cell's number; text, truth values and gaps
    // add nothing.
    while (running.sums.size() < rows) {
        const auto row = static_cast<uint32_t>(area.firstRow + running.sums.size());
        double total = running.sums.empty() ? 0 : running.sums.back();
        const size_t at = sheet.lower(row, area.firstColumn);
        if (at < sheet.held.size() && sheet.held[at].row == row && sheet.held[at].column == area.firstColumn) {
            Slot& slot = sheet.held[at];
            // A Deeper thrown here leaves the sums at their last complete row.
            settle(area.sheet, slot);  // a chain too deep throws here, before anything is kept
            if (slot.value.kind == Kind::Number) {
                total += slot.value.number;
            } else if (slot.value.kind == Kind::Error && running.errorRow == UINT32_MAX) {
                running.errorRow = row;
                running.error = slot.value.error;
            }
        }
        running.sums.push_back(total);
        ++m_runningRows;
    }
    // An error kept for a row past last belongs to a longer range and is ignored: errorRow 50 with
    // last 40 returns the sum.
    if (running.errorRow <= last)
        return ColumnTotal{0, running.error};
    return ColumnTotal{running.sums[rows - 1], std::nullopt};
}

}  // namespace tonalith::formula
