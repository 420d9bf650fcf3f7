#pragma once

// Decimal digit strings of doubles, as Excel keeps them for display.

#include <string>

namespace tonalith::numfmt::detail {

// Decimal digits of a double with Excel's 15 significant digits:
// value = 0.d1d2d3... x 10^exp. No leading or trailing zeros in digits; empty
// digits means zero.
struct Decimal {
    std::string digits;
    int exp = 0;
    bool zero() const { return digits.empty(); }
};
Decimal toDecimal(double absValue);
// Rounds half away from zero so that at most `decimals` digits follow the point.
void roundDecimals(Decimal& d, int decimals);
std::string integerDigits(const Decimal& d);  // "" when below one
std::string fractionDigits(const Decimal& d, int n);

}  // namespace tonalith::numfmt::detail
