// Functions that choose: IF and its kin, the truth functions, the IS functions, and the
// COUNTIF family.
#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"

#include <algorithm>
#include <cmath>

namespace tonalith::formula {
namespace {

Operand of(Value value) { return Operand::Of(std::move(value)); }

struct Condition {
    const Operand* range;
    Criterion criterion;
};

// Calls hit(row, column) (offsets into the areas) at each position where some range holds
// something and every condition holds; `values`, where given, is one more range whose held
// cells count. Returns how many of the other positions, where every range is empty, match:
// those are counted, never walked, so that the work grows with the cells held.
uint64_t forEachMatch(const std::vector<Condition>& conditions, const Operand* values, CallContext& context,
                      const std::function<void(uint32_t row, uint32_t column)>& hit) {
    const Area& first = conditions[0].range->area;
    std::vector<const Operand*> ranges;
    for (const Condition& condition : conditions)
        ranges.push_back(condition.range);
    if (values)
        ranges.push_back(values);
    for (const Operand* range : ranges)
        if (range->form != Operand::Form::Range || range->area.rows() != first.rows() ||
            range->area.columns() != first.columns())
            Fail(Error::Value);
    auto all = [&](uint32_t row, uint32_t column) {
        for (const Condition& condition : conditions) {
            const Area& area = condition.range->area;
            if (!condition.criterion.matches(
                    context.cells.cell(area.sheet, area.firstRow + row, area.firstColumn + column)))
                return false;
        }
        return true;
    };
    // A condition that an empty cell fails can only hold where its range holds something.
    for (const Condition& condition : conditions) {
        if (condition.criterion.matches(Value{}))
            continue;
        const Area& area = condition.range->area;
        context.cells.forEach(area, [&](uint32_t row, uint32_t column, const Value&, bool) {
            if (all(row - area.firstRow, column - area.firstColumn))
                hit(row - area.firstRow, column - area.firstColumn);
        });
        return 0;
    }
    // Every condition takes an empty cell: each position that some range holds is looked at,
    // and the positions that none holds all match.
    std::vector<uint64_t> held;
    for (const Operand* range : ranges) {
        const Area& area = range->area;
        context.cells.forEach(area, [&](uint32_t row, uint32_t column, const Value&, bool) {
            held.push_back(uint64_t{row - area.firstRow} << 32 | (column - area.firstColumn));
        });
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    for (uint64_t place : held) {
        const auto row = static_cast<uint32_t>(place >> 32), column = static_cast<uint32_t>(place);
        if (all(row, column))
            hit(row, column);
    }
    return uint64_t{first.rows()} * first.columns() - held.size();
}

// Sums (and counts the numbers) of `values` at the matching positions.
void sumMatches(const std::vector<Condition>& conditions, const Operand& values, CallContext& context, double& total,
                double& numbers) {
    if (values.form != Operand::Form::Range)
        Fail(Error::Value);
    const Area& area = values.area;
    forEachMatch(conditions, &values, context, [&](uint32_t row, uint32_t column) {
        const Value value = context.cells.cell(area.sheet, area.firstRow + row, area.firstColumn + column);
        if (value.isError())
            Fail(value.error);
        if (value.kind == Kind::Number) {
            total += value.number;
            ++numbers;
        }
    });
}

std::vector<Condition> pairs(std::span<Operand> args, CallContext& context) {
    if (args.size() % 2)
        Fail(Error::Value);
    std::vector<Condition> conditions;
    for (size_t i = 0; i < args.size(); i += 2)
        conditions.push_back({&args[i], Criterion(Single(args[i + 1], context))});
    return conditions;
}

}  // namespace

Operand FnIf(std::span<Operand> a, CallContext& c) {
    const bool condition = ToBoolean(Single(a[0], c));
    if (condition)
        return IsMissing(a, 1) ? of(Value::Num(0)) : a[1];
    if (a.size() < 3)
        return of(Value::Bool(false));
    return IsMissing(a, 2) ? of(Value::Num(0)) : a[2];
}

Operand FnIfs(std::span<Operand> a, CallContext& c) {
    if (a.size() % 2)
        Fail(Error::Value);
    for (size_t i = 0; i < a.size(); i += 2)
        if (ToBoolean(Single(a[i], c)))
            return a[i + 1];
    Fail(Error::NA);
}

Operand FnIfError(std::span<Operand> a, CallContext& c) {
    const Value value = Single(a[0], c);
    if (value.isError() && !value.notCalculated())
        return a[1];
    return a[0];
}

Operand FnIfNa(std::span<Operand> a, CallContext& c) {
    const Value value = Single(a[0], c);
    if (value.isError() && value.error == Error::NA)
        return a[1];
    return a[0];
}

namespace {
// The truth values of the arguments: text and empty cells in ranges are left out.
std::vector<bool> truths(std::span<Operand> args, CallContext& context) {
    std::vector<bool> found;
    for (const Operand& arg : args)
        ForEachValue(arg, context, [&](const Value& value, bool fromReference) {
            if (value.isError())
                Fail(value.error);
            if (value.kind == Kind::Number || value.kind == Kind::Boolean)
                found.push_back(value.number != 0);
            else if (!fromReference)
                found.push_back(ToBoolean(value));
        });
    if (found.empty())
        Fail(Error::Value);
    return found;
}
}  // namespace

Operand FnAnd(std::span<Operand> a, CallContext& c) {
    bool all = true;
    for (bool t : truths(a, c))
        all = all && t;
    return of(Value::Bool(all));
}
Operand FnOr(std::span<Operand> a, CallContext& c) {
    bool any = false;
    for (bool t : truths(a, c))
        any = any || t;
    return of(Value::Bool(any));
}
Operand FnXor(std::span<Operand> a, CallContext& c) {
    bool odd = false;
    for (bool t : truths(a, c))
        odd = odd != t;
    return of(Value::Bool(odd));
}
Operand FnNot(std::span<Operand> a, CallContext& c) { return of(Value::Bool(!ToBoolean(Single(a[0], c)))); }

namespace {
// The IS functions look at a value without raising its error, but what cannot be calculated
// stays so.
Value looked(const Operand& arg, CallContext& context) {
    Value value = Single(arg, context);
    if (value.notCalculated())
        Fail(value.error);
    return value;
}
}  // namespace

Operand FnIsBlank(std::span<Operand> a, CallContext& c) {
    return of(Value::Bool(a[0].form == Operand::Form::Range && looked(a[0], c).kind == Kind::Empty));
}
Operand FnIsNumber(std::span<Operand> a, CallContext& c) {
    return of(Value::Bool(looked(a[0], c).kind == Kind::Number));
}
Operand FnIsText(std::span<Operand> a, CallContext& c) { return of(Value::Bool(looked(a[0], c).kind == Kind::Text)); }
Operand FnIsError(std::span<Operand> a, CallContext& c) { return of(Value::Bool(looked(a[0], c).isError())); }
Operand FnIsNa(std::span<Operand> a, CallContext& c) {
    const Value value = looked(a[0], c);
    return of(Value::Bool(value.isError() && value.error == Error::NA));
}
Operand FnIsErr(std::span<Operand> a, CallContext& c) {
    const Value value = looked(a[0], c);
    return of(Value::Bool(value.isError() && value.error != Error::NA));
}
Operand FnTrue(std::span<Operand>, CallContext&) { return of(Value::Bool(true)); }
Operand FnFalse(std::span<Operand>, CallContext&) { return of(Value::Bool(false)); }
Operand FnNa(std::span<Operand>, CallContext&) { return of(Value::Err(Error::NA)); }

Operand FnCountIf(std::span<Operand> a, CallContext& c) { return FnCountIfs(a, c); }
Operand FnCountIfs(std::span<Operand> a, CallContext& c) {
    double found = 0;
    found += static_cast<double>(forEachMatch(pairs(a, c), nullptr, c, [&](uint32_t, uint32_t) { ++found; }));
    return NumberResult(found);
}

namespace {
// SUMIF and AVERAGEIF: the sum range (the criteria range itself when left out) takes the
// criteria range's shape from its own top-left cell.
void sumIf(std::span<Operand> a, CallContext& c, double& total, double& numbers) {
    const std::vector<Condition> conditions = pairs(a.first(2), c);
    Operand values = a.size() > 2 && !IsMissing(a, 2) ? a[2] : a[0];
    if (values.form == Operand::Form::Range) {
        values.area.lastRow = values.area.firstRow + a[0].area.rows() - 1;
        values.area.lastColumn = values.area.firstColumn + a[0].area.columns() - 1;
    }
    sumMatches(conditions, values, c, total, numbers);
}
}  // namespace

Operand FnSumIf(std::span<Operand> a, CallContext& c) {
    double total = 0, numbers = 0;
    sumIf(a, c, total, numbers);
    return NumberResult(total);
}

Operand FnSumIfs(std::span<Operand> a, CallContext& c) {
    double total = 0, numbers = 0;
    sumMatches(pairs(a.subspan(1), c), a[0], c, total, numbers);
    return NumberResult(total);
}

Operand FnAverageIf(std::span<Operand> a, CallContext& c) {
    double total = 0, numbers = 0;
    sumIf(a, c, total, numbers);
    if (numbers == 0)
        Fail(Error::Div0);
    return NumberResult(total / numbers);
}

Operand FnAverageIfs(std::span<Operand> a, CallContext& c) {
    double total = 0, numbers = 0;
    sumMatches(pairs(a.subspan(1), c), a[0], c, total, numbers);
    if (numbers == 0)
        Fail(Error::Div0);
    return NumberResult(total / numbers);
}

}  // namespace tonalith::formula
