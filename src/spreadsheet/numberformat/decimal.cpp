// Decimal digit strings.
//
// Excel keeps 15 significant digits of a double for display and rounds half
// away from zero on those digits, so 1.005 shows as 1.01 with two decimals
// although the double is slightly below 1.005. We do the same by working on
// the 15-digit decimal string instead of on the binary value.

#include "spreadsheet/numberformat/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace tonalith::numfmt::detail {

namespace {

constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Most cell values are short decimals (123.25, 0.5, 40000): this finds their digits with a
// few multiplications instead of a full conversion, which costs several hundred instructions
// per cell. It looks for the fewest decimals k for which some whole m below 10^15 gives back
// exactly the double as m / 10^k (both exact doubles, so the division rounds once, as reading
// the decimal would). Such an m with at most 15 digits is the 15-digit rounding of the value
// too: a normal double lies within half a unit in its last bit of m / 10^k, which is less than
// half a unit in the 15th digit. False when there is no such m; the exact path takes those.
bool shortDecimal(double absValue, Decimal& d) {
    if (!std::isnormal(absValue))
        return false;  // the argument above needs a full 53-bit significand
    for (int k = 0; k < static_cast<int>(std::size(PowersOfTen)); ++k) {
        const double scaled = absValue * PowersOfTen[k];
        if (scaled >= 1e15)
            return false;
        const auto whole = static_cast<uint64_t>(scaled + 0.5);
        if (whole == 0 || static_cast<double>(whole) / PowersOfTen[k] != absValue)
            continue;
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
        const int count = static_cast<int>(end - digits);
        while (end > digits + 1 && end[-1] == '0')
            --end;
        d.digits.assign(digits, end);
        d.exp = count - k;
        return true;
    }
    return false;
}

}  // namespace

Decimal toDecimal(double absValue) {
    Decimal d;
    if (!(absValue > 0) || !std::isfinite(absValue))
        return d;
    if (shortDecimal(absValue, d))
        return d;
    char buf[40];
    // d.ddddddddddddddde[+-]XX; to_chars is exact like printf but much faster.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, absValue, std::chars_format::scientific, 14);
    *res.ptr = '\0';
    d.digits.push_back(buf[0]);
    const char* p = buf + 2;
    while (*p >= '0' && *p <= '9')
        d.digits.push_back(*p++);
    d.exp = std::atoi(p + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

void roundDecimals(Decimal& d, int decimals) {
    if (d.zero())
        return;
    const long keep = static_cast<long>(d.exp) + decimals;
    if (keep >= static_cast<long>(d.digits.size()))
        return;
    if (keep < 0) {
        d = Decimal{};
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            d.digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d = Decimal{};
}

std::string integerDigits(const Decimal& d) {
    if (d.zero() || d.exp <= 0)
        return {};
    std::string s = d.digits.substr(0, static_cast<size_t>(d.exp));
    s.append(static_cast<size_t>(d.exp) - s.size(), '0');
    return s;
}

std::string fractionDigits(const Decimal& d, int n) {
    std::string s;
    s.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int k = 0; k < n; ++k) {
        const long idx = static_cast<long>(d.exp) + k;  // digit index of 10^-(k+1)
        s.push_back(!d.zero() && idx >= 0 && idx < static_cast<long>(d.digits.size())
                        ? d.digits[static_cast<size_t>(idx)]
                        : '0');
    }
    return s;
}

}  // namespace tonalith::numfmt::detail
