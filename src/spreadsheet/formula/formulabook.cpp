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
    uint32_t sheet;
    Slot* slot;
};

namespace {
constexpr int MaxDepth = 48;

bool before(uint32_t rowA, uint32_t columnA, uint32_t rowB, uint32_t columnB) {
    return rowA != rowB ? rowA < rowB : columnA < columnB;
}
}  // namespace

FormulaBook::FormulaBook(std::vector<std::string> sheetNames, bool date1904, double now)
    : m_names(std::move(sheetNames)), m_date1904(date1904), m_now(now), m_sheets(m_names.size()) {}

FormulaBook::~FormulaBook() = default;

std::optional<uint32_t> FormulaBook::sheetNamed(std::string_view name) const {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (size_t i = 0; i < m_names.size(); ++i)
        if (QString::fromStdString(m_names[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<uint32_t>(i);
    return std::nullopt;
}

void FormulaBook::setValue(uint32_t sheet, uint32_t row, uint32_t column, Value value, bool subtotal) {
    if (sheet >= m_sheets.size() || value.kind == Kind::Empty)
        return;
    m_sheets[sheet].held.push_back({row, column, -1, State::Done, subtotal, std::move(value)});
}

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

void FormulaBook::setFormula(uint32_t sheet, uint32_t row, uint32_t column, std::string_view text,
                             std::optional<Value> stored, std::optional<Shared> shared) {
    if (sheet >= m_sheets.size())
        return;
    FormulaCell formula;
    formula.stored = std::move(stored);
    if (!text.empty()) {
        m_programs.push_back(std::make_shared<const Program>(Compile(
            text, row, column, [this](std::string_view name) { return sheetNamed(name); },
            [this, sheet](std::string_view name) { return nameText(sheet, name); })));
        formula.program = static_cast<int32_t>(m_programs.size() - 1);
        if (shared)
            m_sheets[sheet].groups.emplace(shared->group, formula.program);
    } else if (shared) {
        formula.group = shared->group;
    }
    m_formulas.push_back(std::move(formula));
    m_sheets[sheet].held.push_back({row, column, static_cast<int32_t>(m_formulas.size() - 1), State::Fresh, false, {}});
}

void FormulaBook::setSharedText(uint32_t sheet, uint32_t group, std::string_view text, uint32_t row, uint32_t column) {
    if (sheet >= m_sheets.size() || text.empty())
        return;
    m_programs.push_back(std::make_shared<const Program>(Compile(
        text, row, column, [this](std::string_view name) { return sheetNamed(name); },
        [this, sheet](std::string_view name) { return nameText(sheet, name); })));
    m_sheets[sheet].groups.emplace(group, static_cast<int32_t>(m_programs.size() - 1));
}

void FormulaBook::setName(std::optional<uint32_t> sheet, std::string_view name, std::string_view text) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    m_definedNames[{sheet.value_or(UINT32_MAX), std::move(upper)}] = std::string(text);
}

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
    for (Sheet& sheet : m_sheets) {
        std::sort(sheet.hiddenRows.begin(), sheet.hiddenRows.end());
        auto& held = sheet.held;
        const auto order = [](const Slot& a, const Slot& b) { return before(a.row, a.column, b.row, b.column); };
        // Readers give cells row by row; only cells that came out of order cost a sort.
        if (!std::is_sorted(held.begin(), held.end(), order))
            std::stable_sort(held.begin(), held.end(), order);
        // The last value given for a cell wins.
        size_t kept = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            if (kept > 0 && held[kept - 1].row == held[i].row && held[kept - 1].column == held[i].column)
                held[kept - 1] = std::move(held[i]);
            else if (kept != i)
                held[kept++] = std::move(held[i]);
            else
                ++kept;
        }
        held.resize(kept);
        for (const Slot& slot : sheet.held) {
            sheet.lastRow = std::max(sheet.lastRow, slot.row);
            sheet.lastColumn = std::max(sheet.lastColumn, slot.column);
            if (slot.formula >= 0) {
                FormulaCell& formula = m_formulas[static_cast<size_t>(slot.formula)];
                if (formula.group) {
                    const auto found = sheet.groups.find(*formula.group);
                    formula.program = found == sheet.groups.end() ? -1 : found->second;
                }
            }
        }
    }
}

const FormulaBook::Slot* FormulaBook::find(uint32_t sheet, uint32_t row, uint32_t column) const {
    if (sheet >= m_sheets.size())
        return nullptr;
    const auto& held = m_sheets[sheet].held;
    const auto found = std::lower_bound(held.begin(), held.end(), std::pair{row, column},
                                        [](const Slot& slot, const std::pair<uint32_t, uint32_t>& place) {
                                            return before(slot.row, slot.column, place.first, place.second);
                                        });
    if (found == held.end() || found->row != row || found->column != column)
        return nullptr;
    return &*found;
}

FormulaBook::Slot* FormulaBook::find(uint32_t sheet, uint32_t row, uint32_t column) {
    return const_cast<Slot*>(std::as_const(*this).find(sheet, row, column));
}

std::optional<Value> FormulaBook::stored(uint32_t sheet, uint32_t row, uint32_t column) const {
    const Slot* slot = find(sheet, row, column);
    if (!slot || slot->formula < 0)
        return std::nullopt;
    return m_formulas[static_cast<size_t>(slot->formula)].stored;
}

std::optional<Value> FormulaBook::calculated(uint32_t sheet, uint32_t row, uint32_t column) {
    Slot* target = find(sheet, row, column);
    if (!target || target->formula < 0)
        return std::nullopt;
    // Chains longer than the stack allows are worked off from their far end.
    std::vector<std::pair<uint32_t, Slot*>> waiting{{sheet, target}};
    while (!waiting.empty()) {
        auto [at, slot] = waiting.back();
        if (slot->state == State::Done) {
            waiting.pop_back();
            continue;
        }
        slot->state = State::Waiting;
        try {
            run(at, *slot);
            waiting.pop_back();
        } catch (const Deeper& deeper) {
            deeper.slot->state = State::Waiting;
            waiting.emplace_back(deeper.sheet, deeper.slot);
        }
    }
    if (target->value.notCalculated())
        return std::nullopt;
    return target->value;
}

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
    if (m_depth >= MaxDepth)
        throw Deeper{sheet, &slot};
    run(sheet, slot);
}

void FormulaBook::run(uint32_t sheet, Slot& slot) {
    const FormulaCell& formula = m_formulas[static_cast<size_t>(slot.formula)];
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

void FormulaBook::forEach(const Area& area, const Visit& visit) {
    if (area.sheet >= m_sheets.size())
        return;
    auto& held = m_sheets[area.sheet].held;
    auto lower = [&](uint32_t row, uint32_t column) {
        return static_cast<size_t>(std::lower_bound(held.begin(), held.end(), std::pair{row, column},
                                                    [](const Slot& slot, const std::pair<uint32_t, uint32_t>& place) {
                                                        return before(slot.row, slot.column, place.first, place.second);
                                                    }) -
                                   held.begin());
    };
    size_t at = lower(area.firstRow, area.firstColumn);
    while (at < held.size() && held[at].row <= area.lastRow) {
        Slot& slot = held[at];
        if (slot.column < area.firstColumn) {
            at = lower(slot.row, area.firstColumn);
            continue;
        }
        if (slot.column > area.lastColumn) {
            if (slot.row == UINT32_MAX)
                break;
            at = lower(slot.row + 1, area.firstColumn);
            continue;
        }
        settle(area.sheet, slot);
        const bool subtotal =
            slot.subtotal || (slot.formula >= 0 && m_formulas[size_t(slot.formula)].program >= 0 &&
                              m_programs[size_t(m_formulas[size_t(slot.formula)].program)]->callsSubtotal);
        visit(slot.row, slot.column, slot.value, subtotal);
        ++at;
    }
}

}  // namespace tonalith::formula
