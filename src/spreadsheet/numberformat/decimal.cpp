// Decimal digit strings.
//
// Excel keeps 15 significant digits of a double for display and rounds half
// away from zero on those digits, so 1.005 shows as 1.01 with two decimals
// although the double is slightly below 1.005. We do the same by working on
// the 15-digit decimal string instead of on the binary value.

#include "spreadsheet/numberformat/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tonalith::numfmt::detail {

Decimal toDecimal(double absValue) {
    Decimal d;
    if (!(absValue > 0) || !std::isfinite(absValue))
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
