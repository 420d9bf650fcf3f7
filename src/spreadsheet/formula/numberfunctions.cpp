// Number functions: logarithms, factorials, divisors, parity, and rounding to multiples.
#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace tonalith::formula {
namespace {

// A quotient as Excel sees it, to 15 significant digits: 0.3/0.1 is 3, not 2.9999999999999996.
double quotient(double x, double y) {
    char text[40];
    // The division happens before printing, so only the quotient is cut to 15 digits, not x or y.
    std::snprintf(text, sizeof text, "%.15g", x / y);
    return std::strtod(text, nullptr);
}

// Rounds x to a multiple of `step`, in the direction `round` gives for the quotient.
double toMultiple(double x, double step, double (*round)(double)) { return round(quotient(x, step)) * step; }

}  // namespace

Operand FnPi(std::span<Operand>, CallContext&) { return NumberResult(std::numbers::pi); }
Operand FnExp(std::span<Operand> a, CallContext& c) { return NumberResult(std::exp(NumberArg(a, 0, c))); }
Operand FnLn(std::span<Operand> a, CallContext& c) {
    const double x = NumberArg(a, 0, c);
    if (x <= 0)
        Fail(Error::Num);
    return NumberResult(std::log(x));
}
Operand FnLog10(std::span<Operand> a, CallContext& c) {
    const double x = NumberArg(a, 0, c);
    if (x <= 0)
        Fail(Error::Num);
    return NumberResult(std::log10(x));
}
Operand FnLog(std::span<Operand> a, CallContext& c) {
    const double x = NumberArg(a, 0, c);
    // A missing base means 10 and goes straight to log10, avoiding the rounding of a ratio of
    // logarithms. Base 1 is #DIV/0! because log(1) is 0.
    const double base = IsMissing(a, 1) ? 10 : NumberArg(a, 1, c);
    if (x <= 0 || base <= 0)
        Fail(Error::Num);
    if (base == 1)
        Fail(Error::Div0);
    return NumberResult(base == 10 ? std::log10(x) : std::log(x) / std::log(base));
}

Operand FnQuotient(std::span<Operand> a, CallContext& c) {
    // QUOTIENT cuts the 15-digit quotient toward zero, so QUOTIENT(-7, 2) is -3 and QUOTIENT(0.3,
    // 0.1) is 3.
    const double x = NumberArg(a, 0, c), y = NumberArg(a, 1, c);
    if (y == 0)
        Fail(Error::Div0);
    return NumberResult(std::trunc(quotient(x, y)));
}

Operand FnFact(std::span<Operand> a, CallContext& c) {
    // Only the whole part is used. 170 is the largest n whose factorial fits in a double, so 171
    // and up are #NUM!. For 0 and 1 the loop never runs, giving 1.
    const double n = std::trunc(NumberArg(a, 0, c));
    if (n < 0 || n > 170)
        Fail(Error::Num);
    double product = 1;
    for (double i = 2; i <= n; ++i)
        product *= i;
    return NumberResult(product);
}

Operand FnCombin(std::span<Operand> a, CallContext& c) {
    // C(n, k) is built one factor at a time over the smaller of k and n - k. After step i the
    // value is C(n - smaller + i, i), a whole number, and the final round removes drift. COMBIN(5,
    // 2): 1*4/1 = 4, then 4*5/2 = 10.
    const double n = std::trunc(NumberArg(a, 0, c)), k = std::trunc(NumberArg(a, 1, c));
    if (n < 0 || k < 0 || n < k)
        Fail(Error::Num);
    const double smaller = std::min(k, n - k);
    double result = 1;
    for (double i = 1; i <= smaller; ++i)
        result = result * (n - smaller + i) / i;
    return NumberResult(std::round(result));
}

Operand FnEven(std::span<Operand> a, CallContext& c) {
    // EVEN rounds the magnitude up to an even number and restores the sign: EVEN(1.5) is 2,
    // EVEN(-3) is -4 and EVEN(0) is 0.
    const double x = NumberArg(a, 0, c);
    return NumberResult(std::copysign(std::ceil(std::abs(x) / 2) * 2, x));
}
Operand FnOdd(std::span<Operand> a, CallContext& c) {
    // ODD rounds the magnitude up to an odd number, and 0 takes its sign from 1.0: ODD(0) is 1,
    // ODD(2) is 3 and ODD(-2.5) is -3.
    const double x = NumberArg(a, 0, c);
    const double up = std::ceil(std::abs(x));
    return NumberResult(std::copysign(std::fmod(up, 2) == 1 ? up : up + 1, x == 0 ? 1.0 : x));
}

Operand FnGcd(std::span<Operand> a, CallContext& c) {
    // Euclid's algorithm runs with fmod over the whole parts, starting from 0 so the first number
    // becomes the divisor. Negative numbers are #NUM!, and so are numbers from 2^53 up, where
    // doubles stop holding every integer. GCD(12, 18): 18 mod 12 = 6, then 12 mod 6 = 0, so the
    // result is 6.
    double divisor = 0;
    for (double x : Numbers(a, c)) {
        x = std::trunc(x);
        if (x < 0 || x >= 9007199254740992.0)
            Fail(Error::Num);
        double y = divisor;
        while (y != 0) {
            const double rest = std::fmod(x, y);
            x = y;
            y = rest;
        }
        divisor = x;
    }
    return NumberResult(divisor);
}

Operand FnSumSq(std::span<Operand> a, CallContext& c) {
    double total = 0;
    for (double x : Numbers(a, c))
        total += x * x;
    return NumberResult(total);
}

namespace {
// ISODD and ISEVEN take the whole part of a number; text that is no number is #VALUE!.
bool odd(std::span<Operand> a, CallContext& c) {
    // The whole part of the magnitude is tested, so ISODD(-3.7) is TRUE. A boolean is #VALUE!
    // before ToNumber sees it.
    const Value value = Single(a[0], c);
    if (value.kind == Kind::Boolean)
        Fail(Error::Value);
    return std::fmod(std::abs(std::trunc(ToNumber(value))), 2) == 1;
}
}  // namespace

Operand FnIsOdd(std::span<Operand> a, CallContext& c) { return Operand::Of(Value::Bool(odd(a, c))); }
Operand FnIsEven(std::span<Operand> a, CallContext& c) { return Operand::Of(Value::Bool(!odd(a, c))); }

Operand FnCeiling(std::span<Operand> a, CallContext& c) {
    // CEILING with step 0 is 0, and a positive number with a negative step is #NUM!. A negative
    // number with a positive step rounds toward zero: CEILING(-2.5, 2) is -2, while with step -2
    // it is -4.
    const double x = NumberArg(a, 0, c), step = NumberArg(a, 1, c);
    if (step == 0)
        return NumberResult(0);
    if (x > 0 && step < 0)
        Fail(Error::Num);
    return NumberResult(toMultiple(x, step, std::ceil));
}

Operand FnFloor(std::span<Operand> a, CallContext& c) {
    // The sign check comes before the zero-step check, so FLOOR(5, 0) is #DIV/0! while CEILING(5,
    // 0) is 0.
    const double x = NumberArg(a, 0, c), step = NumberArg(a, 1, c);
    if (x > 0 && step < 0)
        Fail(Error::Num);
    if (step == 0)
        Fail(Error::Div0);
    return NumberResult(toMultiple(x, step, std::floor));
}

Operand FnMround(std::span<Operand> a, CallContext& c) {
    // The signs must agree unless one of them is zero. std::round takes halves away from zero, so
    // MROUND(5, 2) rounds 2.5 to 3 and gives 6.
    const double x = NumberArg(a, 0, c), step = NumberArg(a, 1, c);
    if (step == 0)
        return NumberResult(0);
    if ((x > 0 && step < 0) || (x < 0 && step > 0))
        Fail(Error::Num);
    return NumberResult(toMultiple(x, step, std::round));
}

}  // namespace tonalith::formula
