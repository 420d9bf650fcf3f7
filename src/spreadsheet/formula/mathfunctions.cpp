// Sums, counts, rounding and statistics.
#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace tonalith::formula {
namespace {

// An empty list sums to 0; SUM over nothing is not an error, unlike AVERAGE below.
double sum(const std::vector<double>& numbers) { return std::accumulate(numbers.begin(), numbers.end(), 0.0); }

double average(const std::vector<double>& numbers) {
    // AVERAGE of no numbers is #DIV/0!, checked before dividing by a zero count.
    if (numbers.empty())
        Fail(Error::Div0);
    return sum(numbers) / static_cast<double>(numbers.size());
}

// Sample (n - 1) or population variance.
double variance(const std::vector<double>& numbers, bool sample) {
    // Sample variance divides by n - 1, so it needs two numbers; population variance needs one.
    // Fewer numbers fail with #DIV/0!. It takes two passes: the mean first, then the squared
    // distances from it. Example {1,2,3}: the mean is 2 and the squares sum to 2, so the sample
    // variance is 2/2 = 1 and the population variance is 2/3.
    const size_t n = numbers.size();
    if (n < (sample ? 2u : 1u))
        Fail(Error::Div0);
    const double mean = sum(numbers) / static_cast<double>(n);
    double squares = 0;
    for (double x : numbers)
        squares += (x - mean) * (x - mean);
    return squares / static_cast<double>(sample ? n - 1 : n);
}

double product(const std::vector<double>& numbers) {
    // PRODUCT of nothing is 0, not the empty product 1; otherwise the fold starts at 1.
    return numbers.empty() ? 0 : std::accumulate(numbers.begin(), numbers.end(), 1.0, std::multiplies<>());
}

// What a number looks like to 15 significant digits, the precision Excel works to: keeps
// ROUND(2.675, 2) at 2.68 though 2.675 is stored a little below it.
double toFifteenDigits(double value) {
    // %.15g prints at most 15 significant digits, so 267.49999999999997 prints as 267.5 and strtod
    // reads that back. Forty bytes hold the longest such output, with its sign, digits, point and
    // exponent.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return std::strtod(buffer, nullptr);
}

// Rounding works on the magnitude and puts the sign back afterward, so Up moves away from zero and
// Down toward it, for either sign.
enum class Rounding { Nearest, Up, Down };

double roundTo(double value, double digitsArg, Rounding mode) {
    // Digits are truncated toward zero and clamped to ±400 before the int cast, so fractional or
    // huge digit counts stay in range: 2.9 acts as 2 and -1e10 as -400.
    const int digits = static_cast<int>(std::clamp(std::trunc(digitsArg), -400.0, 400.0));
    const double factor = std::pow(10.0, std::abs(digits));
    // 10 to the power of digits becomes infinite once |digits| passes about 308. Scaling a double
    // by that many places cannot change it at that precision, so positive digits keep the value as
    // it is and negative digits give 0.
    if (!std::isfinite(factor))
        return digits > 0 ? value : 0;
    // Negative digits divide instead of multiplying, so ROUND(1234, -2) scales to 12.34, rounds to
    // 12 and multiplies back to 1200. The scaled value goes through toFifteenDigits before
    // rounding: 2.675 * 100 is 267.49999999999997 and becomes 267.5.
    double scaled = toFifteenDigits(digits >= 0 ? value * factor : value / factor);
    const double magnitude = std::abs(scaled);
    // Every mode is symmetric about zero: ROUND(-2.5, 0) is -3, ROUNDUP(-1.2, 0) is -2 and
    // ROUNDDOWN(-1.8, 0) is -1. ROUND(2.675, 2) gives floor(267.5 + 0.5) = 268, and 268 / 100 =
    // 2.68.
    double rounded = mode == Rounding::Nearest ? std::floor(magnitude + 0.5)
                     : mode == Rounding::Up    ? std::ceil(magnitude)
                                               : std::floor(magnitude);
    rounded = std::copysign(rounded, scaled);
    return digits >= 0 ? rounded / factor : rounded * factor;
}

// COUNT: a number always counts. A boolean, or text that TextToNumber reads as a number, counts
// only when given directly, not when it comes from a cell of a reference. The number parsed into
// ignored is not used.
double count(std::span<Operand> args, CallContext& context) {
    double found = 0;
    for (const Operand& arg : args)
        ForEachValue(arg, context, [&](const Value& value, bool fromReference) {
            double ignored = 0;
            if (value.kind == Kind::Number ||
                (!fromReference &&
                 (value.kind == Kind::Boolean || (value.kind == Kind::Text && TextToNumber(value.text, ignored)))))
                ++found;
        });
    return found;
}

// COUNTA: every direct argument counts, even an empty one, while a cell from a reference counts
// unless it is empty. leave goes on to ForEachValue so SUBTOTAL can leave out subtotal cells and
// hidden rows; COUNTA itself passes Nothing.
double countA(std::span<Operand> args, CallContext& context, LeaveOut leave = LeaveOut::Nothing) {
    double found = 0;
    for (const Operand& arg : args)
        ForEachValue(
            arg, context,
            [&](const Value& value, bool fromReference) {
                if (value.kind != Kind::Empty || !fromReference)
                    ++found;
            },
            leave);
    return found;
}

// MIN and MAX of no numbers are 0 rather than an error.
double extreme(const std::vector<double>& numbers, bool largest) {
    if (numbers.empty())
        return 0;
    return largest ? *std::max_element(numbers.begin(), numbers.end())
                   : *std::min_element(numbers.begin(), numbers.end());
}

// The list is taken by value because nth_element reorders it. Empty input is #NUM!.
double median(std::vector<double> numbers) {
    if (numbers.empty())
        Fail(Error::Num);
    const size_t middle = numbers.size() / 2;
    // nth_element puts the element of sorted rank middle at that index, with all smaller-or-equal
    // ones before it. For an even count, the lower middle is therefore the largest of the first
    // half. Example {4,1,3,2}: middle is 2, upper is 3, lower is max{1,2} = 2, and the median is
    // 2.5.
    std::nth_element(numbers.begin(), numbers.begin() + middle, numbers.end());
    const double upper = numbers[middle];
    if (numbers.size() % 2)
        return upper;
    const double lower = *std::max_element(numbers.begin(), numbers.begin() + middle);
    return (lower + upper) / 2;
}

}  // namespace

Operand FnSum(std::span<Operand> a, CallContext& c) {
    // A lone single-column range may be answered by columnTotal without walking the cells. When
    // that gives nothing, the general path below runs. When the total carries an error, SUM fails
    // with that error.
    if (a.size() == 1 && a[0].form == Operand::Form::Range && a[0].area.firstColumn == a[0].area.lastColumn) {
        if (const auto total = c.cells.columnTotal(a[0].area)) {
            if (total->error)
                Fail(*total->error);
            return NumberResult(total->sum);
        }
    }
    return NumberResult(sum(Numbers(a, c)));
}
Operand FnAverage(std::span<Operand> a, CallContext& c) { return NumberResult(average(Numbers(a, c))); }
Operand FnMin(std::span<Operand> a, CallContext& c) { return NumberResult(extreme(Numbers(a, c), false)); }
Operand FnMax(std::span<Operand> a, CallContext& c) { return NumberResult(extreme(Numbers(a, c), true)); }
Operand FnCount(std::span<Operand> a, CallContext& c) { return NumberResult(count(a, c)); }
Operand FnCountA(std::span<Operand> a, CallContext& c) { return NumberResult(countA(a, c)); }
Operand FnProduct(std::span<Operand> a, CallContext& c) { return NumberResult(product(Numbers(a, c))); }
Operand FnMedian(std::span<Operand> a, CallContext& c) { return NumberResult(median(Numbers(a, c))); }
// STDEV.S and STDEV.P are the square roots of the sample and population variances, so they keep
// variance's minimum counts and #DIV/0! cases.
Operand FnStdevS(std::span<Operand> a, CallContext& c) {
    return NumberResult(std::sqrt(variance(Numbers(a, c), true)));
}
Operand FnStdevP(std::span<Operand> a, CallContext& c) {
    return NumberResult(std::sqrt(variance(Numbers(a, c), false)));
}
Operand FnVarS(std::span<Operand> a, CallContext& c) { return NumberResult(variance(Numbers(a, c), true)); }
Operand FnVarP(std::span<Operand> a, CallContext& c) { return NumberResult(variance(Numbers(a, c), false)); }

// COUNTBLANK needs a reference; a direct value is #VALUE!. The result is the area's size less the
// cells forEach reports as neither Empty nor empty text, so "" counts as blank. Example: a 3 by 2
// area with four such reported cells, one of them "", gives 6 - 3 = 3. The size is multiplied in
// doubles, which cannot overflow here.
Operand FnCountBlank(std::span<Operand> a, CallContext& c) {
    if (a[0].form != Operand::Form::Range)
        Fail(Error::Value);
    const Area& area = a[0].area;
    double filled = 0;
    c.cells.forEach(area, [&](uint32_t, uint32_t, const Value& value, bool) {
        if (value.kind != Kind::Empty && !(value.kind == Kind::Text && value.text.empty()))
            ++filled;
    });
    return NumberResult(double(area.rows()) * double(area.columns()) - filled);
}

Operand FnSubtotal(std::span<Operand> a, CallContext& c) {
    // 101 to 111 map to 1 to 11 with hidden rows also left out. Any other number reaches the
    // default case as #VALUE!; for example, 201 becomes 101.
    int64_t function = WholeNumber(NumberArg(a, 0, c));
    // 101-111 also leave out hidden rows; 1-11 leave out only rows a filter hides, and this
    // program knows no filters.
    const LeaveOut leave = function > 100 ? LeaveOut::SubtotalsAndHiddenRows : LeaveOut::Subtotals;
    if (function > 100)
        function -= 100;
    // Every argument after the function number must be a reference; SUBTOTAL over a direct value
    // is #VALUE!.
    const auto rest = a.subspan(1);
    for (const Operand& arg : rest)
        if (arg.form != Operand::Form::Range)
            Fail(Error::Value);
    switch (function) {
    case 1: return NumberResult(average(Numbers(rest, c, leave)));
    case 2: {
        // Case 2 counts only numbers, as COUNT does for cells of a reference; booleans and numeric
        // text in cells do not count.
        double found = 0;
        for (const Operand& arg : rest)
            ForEachValue(
                arg, c, [&](const Value& v, bool) { found += v.kind == Kind::Number ? 1 : 0; }, leave);
        return NumberResult(found);
    }
    case 3: return NumberResult(countA(rest, c, leave));
    case 4: return NumberResult(extreme(Numbers(rest, c, leave), true));
    case 5: return NumberResult(extreme(Numbers(rest, c, leave), false));
    case 6: return NumberResult(product(Numbers(rest, c, leave)));
    case 7: return NumberResult(std::sqrt(variance(Numbers(rest, c, leave), true)));
    case 8: return NumberResult(std::sqrt(variance(Numbers(rest, c, leave), false)));
    case 9: return NumberResult(sum(Numbers(rest, c, leave)));
    case 10: return NumberResult(variance(Numbers(rest, c, leave), true));
    case 11: return NumberResult(variance(Numbers(rest, c, leave), false));
    default: Fail(Error::Value);
    }
}

Operand FnLarge(std::span<Operand> a, CallContext& c) {
    // Only the first argument supplies the numbers. k is rounded up, so LARGE(list, 1.2) is the
    // second largest. A k outside 1 to the count of numbers is #NUM!, and so is any k on an empty
    // list. The descending sort puts the answer at index k - 1.
    std::vector<double> numbers = Numbers(a.first(1), c);
    const double k = std::ceil(NumberArg(a, 1, c));
    if (k < 1 || k > static_cast<double>(numbers.size()))
        Fail(Error::Num);
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    return NumberResult(numbers[static_cast<size_t>(k) - 1]);
}

Operand FnSmall(std::span<Operand> a, CallContext& c) {
    // This works like LARGE but sorts ascending: SMALL({5,1,3}, 2) is 3.
    std::vector<double> numbers = Numbers(a.first(1), c);
    const double k = std::ceil(NumberArg(a, 1, c));
    if (k < 1 || k > static_cast<double>(numbers.size()))
        Fail(Error::Num);
    std::sort(numbers.begin(), numbers.end());
    return NumberResult(numbers[static_cast<size_t>(k) - 1]);
}

Operand FnRank(std::span<Operand> a, CallContext& c) {
    // The second argument must be a reference or array; a single value is #VALUE!. A nonzero third
    // argument ranks ascending, and a value not in the list is #N/A. The rank is one plus the
    // count of numbers strictly before the value in that order, so ties share a rank: 3 in
    // {5,3,3,1}, descending, is 2.
    const double value = NumberArg(a, 0, c);
    if (a[1].form == Operand::Form::Single)
        Fail(Error::Value);
    const std::vector<double> numbers = Numbers(a.subspan(1, 1), c);
    const bool ascending = NumberArg(a, 2, c) != 0;
    if (std::find(numbers.begin(), numbers.end(), value) == numbers.end())
        Fail(Error::NA);
    double rank = 1;
    for (double x : numbers)
        if (ascending ? x < value : x > value)
            ++rank;
    return NumberResult(rank);
}

Operand FnRound(std::span<Operand> a, CallContext& c) {
    return NumberResult(roundTo(NumberArg(a, 0, c), NumberArg(a, 1, c), Rounding::Nearest));
}
Operand FnRoundUp(std::span<Operand> a, CallContext& c) {
    return NumberResult(roundTo(NumberArg(a, 0, c), NumberArg(a, 1, c), Rounding::Up));
}
Operand FnRoundDown(std::span<Operand> a, CallContext& c) {
    return NumberResult(roundTo(NumberArg(a, 0, c), NumberArg(a, 1, c), Rounding::Down));
}
Operand FnTrunc(std::span<Operand> a, CallContext& c) {
    // TRUNC is ROUNDDOWN: both cut toward zero at the given digits.
    return NumberResult(roundTo(NumberArg(a, 0, c), NumberArg(a, 1, c), Rounding::Down));
}
// INT floors, so INT(-2.5) is -3 while TRUNC(-2.5, 0) is -2.
Operand FnInt(std::span<Operand> a, CallContext& c) { return NumberResult(std::floor(NumberArg(a, 0, c))); }
Operand FnAbs(std::span<Operand> a, CallContext& c) { return NumberResult(std::abs(NumberArg(a, 0, c))); }
Operand FnSign(std::span<Operand> a, CallContext& c) {
    const double x = NumberArg(a, 0, c);
    return NumberResult(x > 0 ? 1 : x < 0 ? -1 : 0);
}
Operand FnSqrt(std::span<Operand> a, CallContext& c) {
    const double x = NumberArg(a, 0, c);
    if (x < 0)
        Fail(Error::Num);
    return NumberResult(std::sqrt(x));
}
Operand FnMod(std::span<Operand> a, CallContext& c) {
    // MOD takes the sign of the divisor. x - d*floor(x/d) gives MOD(-3, 2) = -3 + 4 = 1 and MOD(3,
    // -2) = 3 - 4 = -1. A zero divisor is #DIV/0!.
    const double x = NumberArg(a, 0, c);
    const double d = NumberArg(a, 1, c);
    if (d == 0)
        Fail(Error::Div0);
    return NumberResult(x - d * std::floor(x / d));
}

// 0^0 is #NUM! and 0 to a negative power is #DIV/0!. Any result that is not finite is #NUM!, such
// as an overflow, or a negative base with a fractional exponent, where pow gives NaN.
double Power(double base, double exponent) {
    if (base == 0 && exponent == 0)
        Fail(Error::Num);
    if (base == 0 && exponent < 0)
        Fail(Error::Div0);
    const double result = std::pow(base, exponent);
    if (!std::isfinite(result))
        Fail(Error::Num);
    return result;
}
Operand FnPower(std::span<Operand> a, CallContext& c) {
    return NumberResult(Power(NumberArg(a, 0, c), NumberArg(a, 1, c)));
}

Operand FnSumProduct(std::span<Operand> a, CallContext& c) {
    // Every argument becomes a Grid, and each must have the first one's shape, or the result is
    // #VALUE!. An error value in any factor fails the call; any other non-number counts as 0.
    std::vector<Grid> grids;
    for (const Operand& arg : a)
        grids.emplace_back(arg, c);
    const uint32_t rows = grids[0].rows(), columns = grids[0].columns();
    for (const Grid& grid : grids)
        if (grid.rows() != rows || grid.columns() != columns)
            Fail(Error::Value);
    auto factor = [](const Value& value) {
        if (value.isError())
            Fail(value.error);
        return value.kind == Kind::Number ? value.number : 0;
    };
    double total = 0;
    // An empty cell makes its product 0: over a range, only the cells it holds count.
    const auto range =
        std::find_if(a.begin(), a.end(), [](const Operand& arg) { return arg.form == Operand::Form::Range; });
    // forEach reports sheet coordinates for the range's cells. Subtracting the area's first row
    // and column turns them into positions within every grid, since all grids share the shape.
    if (range != a.end()) {
        const Area& area = range->area;
        c.cells.forEach(area, [&](uint32_t row, uint32_t column, const Value&, bool) {
            double term = 1;
            for (const Grid& grid : grids)
                term *= factor(grid.at(row - area.firstRow, column - area.firstColumn));
            total += term;
        });
        return NumberResult(total);
    }
    // With no range, the walk covers the held block that Spread works out from all the grids, and
    // each position past it is counted below.
    const Spread spread(grids);
    for (uint32_t r = 0; r < spread.heldRows; ++r) {
        for (uint32_t col = 0; col < spread.heldColumns; ++col) {
            double term = 1;
            for (const Grid& grid : grids)
                term *= factor(grid.at(r, col));
            total += term;
        }
    }
    // Past the held block every array holds its rest: one product, counted, not walked.
    const uint64_t beyond = uint64_t{rows} * columns - uint64_t{spread.heldRows} * spread.heldColumns;
    if (beyond > 0) {
        double term = 1;
        for (const Grid& grid : grids)
            term *= factor(grid.rest());
        total += term * static_cast<double>(beyond);
    }
    return NumberResult(total);
}

}  // namespace tonalith::formula
