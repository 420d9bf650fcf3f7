// Runs a compiled formula: a stack of operands, operators with Excel's coercions, arrays
// where an operand holds more than one value, and the function calls.
#include "spreadsheet/formula/formulabook.h"

#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"
#include "spreadsheet/workbooklimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tonalith::formula {
namespace {

// For numbers and texts, the instruction's index selects an entry in the program's pools. For
// booleans and errors, the index is the value itself. Any other op gives an Unsupported error
// value.
Value constant(const Program& program, const Instruction& instruction) {
    switch (instruction.op) {
    case Op::Number: return Value::Num(program.numbers[instruction.index]);
    case Op::Text: return Value::Str(program.texts[instruction.index]);
    case Op::Boolean: return Value::Bool(instruction.index != 0);
    case Op::ErrorValue: return Value::Err(static_cast<Error>(instruction.index));
    default: return Value::Err(Error::Unsupported);
    }
}

// Every failure comes back as an error value instead of being raised, so one bad position in an
// array gives an error only at that position. Any op at or after Equal in the enumeration is
// treated as a comparison, with GreaterEqual as the last case. Among the remaining ops, any op not
// listed is treated as power.
Value arithmetic(Op op, const Value& a, const Value& b) {
    try {
        if (op == Op::Concat) {
            std::string text = ToText(a);
            text += ToText(b);
            // TextResult can turn a joined text that is too long into #VALUE!.
            return TextResult(std::move(text));
        }
        if (op >= Op::Equal) {
            const int order = CompareValues(a, b);
            switch (op) {
            case Op::Equal: return Value::Bool(order == 0);
            case Op::NotEqual: return Value::Bool(order != 0);
            case Op::Less: return Value::Bool(order < 0);
            case Op::Greater: return Value::Bool(order > 0);
            case Op::LessEqual: return Value::Bool(order <= 0);
            default: return Value::Bool(order >= 0);
            }
        }
        const double x = ToNumber(a);
        const double y = ToNumber(b);
        double result = 0;
        switch (op) {
        case Op::Add: result = x + y; break;
        case Op::Subtract: result = x - y; break;
        case Op::Multiply: result = x * y; break;
        case Op::Divide:
            if (y == 0)
                return Value::Err(Error::Div0);
            result = x / y;
            break;
        default: result = Power(x, y); break;
        }
        // A result that overflows to infinity, or that is NaN, gives #NUM!. For example, 1E+308*10
        // is #NUM!.
        return std::isfinite(result) ? Value::Num(result) : Value::Err(Error::Num);
    } catch (const Raise& raised) {
        return Value::Err(raised.error);
    }
}

Value unary(Op op, const Value& a) {
    try {
        const double x = ToNumber(a);
        // Percent divides by 100, so 50% is 0.5.
        return Value::Num(op == Op::Negate ? -x : x / 100);
    } catch (const Raise& raised) {
        return Value::Err(raised.error);
    }
}

// Applies an operator value by value over the positions of its sides.
Operand elementwise(Op op, const Operand* a, const Operand* b, CallContext& context) {
    // Each side becomes a Grid, and Spread sets the result's shape, stretching any side of a
    // single row or column. A null b means a unary operator. An error raised while building, such
    // as too many values, turns the whole result into a single error.
    std::vector<Grid> sides;
    sides.emplace_back(*a, context);
    if (b)
        sides.emplace_back(*b, context);
    const Spread spread(sides);
    try {
        return Operand::Arr(spread.build([&](uint32_t r, uint32_t c) {
            return b ? arithmetic(op, Spread::at(sides[0], r, c), Spread::at(sides[1], r, c))
                     : unary(op, Spread::at(sides[0], r, c));
        }));
    } catch (const Raise& raised) {
        return Operand::Of(Value::Err(raised.error));
    }
}

// Excel's last step of a formula that ends in an addition or a subtraction: when the two sides
// cancel to 15 significant digits, the result is 0 rather than their rounding error
// (0.1+0.2-0.3, 1E+15+0.3-1E+15). Only the formula's own result is adjusted, not what another
// operation takes (1*(0.1+0.2-0.3)).
Value nearZero(Op op, const Value& a, const Value& b, Value result) {
    // Only a sum or difference of two plain numbers with a nonzero result is considered. When
    // either side is text coerced to a number, the result is kept as it is.
    if ((op != Op::Add && op != Op::Subtract) || result.kind != Kind::Number || result.number == 0 ||
        a.kind != Kind::Number || b.kind != Kind::Number)
        return result;
    // "%.14e" writes 15 significant digits, so two values that agree to that many digits print the
    // same.
    auto digits = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.14e", value);
        return std::string(text);
    };
    // For a subtraction, a and b must print alike; for an addition, a and -b must. In 0.1+0.2-0.3,
    // the left side 0.30000000000000004 prints as 3.00000000000000e-01, the same as 0.3, so the
    // result becomes 0.
    if (digits(a.number) == digits(op == Op::Add ? -b.number : b.number))
        result.number = 0;
    return result;
}

}  // namespace

// Relative parts are offsets from the formula's own cell, and absolute parts are taken as they
// stand. A position off the sheet gives no area, and evaluate turns that into #REF!. For example,
// a relative row of -1 in row 0 gives -1 and no area. The corners are sorted, so a block written
// from bottom right to top left covers the same cells.
std::optional<Area> Resolve(const Reference& ref, uint32_t sheet, uint32_t row, uint32_t column) {
    auto place = [](int32_t value, bool relative, uint32_t anchor, uint32_t limit) -> std::optional<uint32_t> {
        const int64_t at = relative ? int64_t{anchor} + value : value;
        if (at < 0 || at >= limit)
            return std::nullopt;
        return static_cast<uint32_t>(at);
    };
    Area area;
    // An ownSheet reference takes the sheet of the formula that contains it.
    area.sheet = ref.ownSheet ? sheet : ref.sheet;
    if (ref.wholeColumns) {
        area.firstRow = 0;
        area.lastRow = limits::MaxRows - 1;
    } else {
        const auto first = place(ref.row, ref.relative & Reference::RowRelative, row, limits::MaxRows);
        const auto last = place(ref.lastRow, ref.relative & Reference::LastRowRelative, row, limits::MaxRows);
        if (!first || !last)
            return std::nullopt;
        area.firstRow = std::min(*first, *last);
        area.lastRow = std::max(*first, *last);
    }
    if (ref.wholeRows) {
        area.firstColumn = 0;
        area.lastColumn = limits::MaxColumns - 1;
    } else {
        const auto first = place(ref.column, ref.relative & Reference::ColumnRelative, column, limits::MaxColumns);
        const auto last =
            place(ref.lastColumn, ref.relative & Reference::LastColumnRelative, column, limits::MaxColumns);
        if (!first || !last)
            return std::nullopt;
        area.firstColumn = std::min(*first, *last);
        area.lastColumn = std::max(*first, *last);
    }
    return area;
}

// The program is in postfix order. Constants and references push one operand, operators replace
// their operands with the result, and a call replaces its arguments with its result. Errors raised
// inside function bodies become error values on the stack, so evaluation continues.
Value FormulaBook::evaluate(const Program& program, uint32_t sheet, uint32_t row, uint32_t column) {
    if (!program.supported)
        return Value::Err(Error::Unsupported);
    CallContext context{*this, sheet, row, column, m_date1904, m_now};
    const TextDates textDates(m_date1904, m_now);
    std::vector<Operand> stack;
    stack.reserve(8);
    for (const Instruction& instruction : program.code) {
        switch (instruction.op) {
        case Op::Number:
        case Op::Text:
        case Op::Boolean:
        case Op::ErrorValue: stack.push_back(Operand::Of(constant(program, instruction))); break;
        case Op::Missing: stack.push_back(Operand::Of(Value{})); break;
        case Op::Reference: {
            const auto area = Resolve(program.references[instruction.index], sheet, row, column);
            stack.push_back(area ? Operand::Ref(*area) : Operand::Of(Value::Err(Error::Ref)));
            break;
        }
        case Op::ArrayConstant: {
            const ArrayLiteral& literal = program.arrays[instruction.index];
            auto array = Array::Full(literal.rows, literal.columns);
            for (const Instruction& cell : literal.cells)
                array->cells.push_back(constant(program, cell));
            stack.push_back(Operand::Arr(std::move(array)));
            break;
        }
        case Op::Negate:
        case Op::Percent: {
            // A unary operator replaces the top operand in place. If that operand holds several
            // values, the operator is applied element by element.
            Operand& top = stack.back();
            top = HoldsMany(top) ? elementwise(instruction.op, &top, nullptr, context)
                                 : Operand::Of(unary(instruction.op, Single(top, context)));
            break;
        }
        case Op::Call: {
            const size_t count = instruction.count;
            // The arguments are a view onto the last count operands of the stack. The stack is
            // resized only after the call has returned.
            const std::span<Operand> args(stack.data() + stack.size() - count, count);
            const FunctionInfo& function = Functions()[instruction.index];
            Operand result;
            try {
                // Calls marked overArrays go through CallOverArrays, which runs the body once for
                // each position of an argument that holds several values.
                result =
                    instruction.overArrays ? CallOverArrays(function, args, context) : function.body(args, context);
            } catch (const Raise& raised) {
                result = Operand::Of(Value::Err(raised.error));
            }
            stack.resize(stack.size() - count);
            stack.push_back(std::move(result));
            break;
        }
        default: {
            // Any other op is a binary operator. The right operand is on top, and the left operand
            // below it is overwritten with the result.
            Operand right = std::move(stack.back());
            stack.pop_back();
            Operand& left = stack.back();
            if (HoldsMany(left) || HoldsMany(right)) {
                left = elementwise(instruction.op, &left, &right, context);
                break;
            }
            const Value x = Single(left, context), y = Single(right, context);
            left = Operand::Of(arithmetic(instruction.op, x, y));
            // Only the program's last instruction gets the 15-digit cancellation, so an addition
            // inside a larger expression keeps its raw result.
            if (&instruction == &program.code.back())
                left.value = nearZero(instruction.op, x, y, std::move(left.value));
            break;
        }
        }
    }
    // A well-formed program leaves exactly one operand; anything else reports Unsupported.
    if (stack.size() != 1)
        return Value::Err(Error::Unsupported);
    const Operand& result = stack.back();
    // A result of several values would spill over the cells beside it.
    if (result.form == Operand::Form::Values && result.array->size() != 1)
        return Value::Err(Error::Unsupported);
    // A result of one cell or one value is read through Single, which also applies implicit
    // intersection to a range.
    Value value = Single(result, context);
    if (value.kind == Kind::Empty)
        return Value::Num(0);  // a formula that points at an empty cell shows 0
    return value;
}

}  // namespace tonalith::formula
