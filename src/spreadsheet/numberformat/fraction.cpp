// Fraction sections such as "# ?/?", "# ??/??", "?/8", "# ??/100".

#include "spreadsheet/numberformat/fraction.h"
#include "spreadsheet/numberformat/decimal.h"
#include "spreadsheet/numberformat/numberrender.h"

#include <cmath>

namespace tonalith::numfmt::detail {

namespace {

struct Approx {
    double num = 0, den = 1;
};

// Fraction for x with a denominator up to maxDen: the last continued-fraction
// convergent that fits. Excel stops there rather than searching for the
// closest fraction (0.23456789 under "?/?" shows 1/4, not 2/9).
Approx convergent(double x, double maxDen) {
    double p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double y = x;
    for (int iter = 0; iter < 64; ++iter) {
        const double a = std::floor(y);
        const double p2 = a * p1 + p0, q2 = a * q1 + q0;
        if (q2 > maxDen)
            break;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        const double rest = y - a;
        if (rest < 1e-10)
            break;
        y = 1 / rest;
    }
    if (q1 <= 0)
        return {std::floor(x), 1};
    return {p1, q1};
}

std::string digitsOf(double integral) {
    Decimal d = toDecimal(integral);
    roundDecimals(d, 0);
    return integerDigits(d);
}

size_t displayWidth(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

bool isPh(const Token& t) { return t.kind == Tok::Ph; }

}  // namespace

std::string renderFraction(const Section& s, double absValue) {
    const auto& toks = s.tokens;
    const size_t n = toks.size();
    // The bar is the first '/' with a placeholder before it.
    size_t slash = 0;
    bool seenPh = false;
    for (; slash < n; ++slash) {
        seenPh = seenPh || isPh(toks[slash]);
        if (toks[slash].kind == Tok::Slash && seenPh)
            break;
    }
    if (slash == n)
        return renderNumber(s, absValue);
    size_t numEnd = slash;
    while (!isPh(toks[numEnd - 1]))
        --numEnd;
    size_t numBegin = numEnd - 1;
    while (numBegin > 0 && isPh(toks[numBegin - 1]))
        --numBegin;
    size_t denBegin = slash + 1;
    while (denBegin < n && toks[denBegin].kind == Tok::Lit)
        ++denBegin;
    size_t denEnd = denBegin;
    while (denEnd < n && (isPh(toks[denEnd]) || toks[denEnd].kind == Tok::DigitLit))
        ++denEnd;

    std::vector<char> intPh, numPh, denPh;
    for (size_t i = 0; i < numBegin; ++i)
        if (isPh(toks[i]))
            intPh.push_back(toks[i].ch);
    for (size_t i = numBegin; i < numEnd; ++i)
        numPh.push_back(toks[i].ch);
    const bool fixed = denBegin < denEnd && toks[denBegin].kind == Tok::DigitLit;
    double fixedDen = 0;
    std::string fixedText;
    for (size_t i = denBegin; i < denEnd; ++i) {
        const char c = toks[i].ch;  // a digit, or a placeholder
        if (fixed && (c == '#' || c == '?'))
            break;
        if (fixed && fixedText.size() < 15)
            fixedText += c, fixedDen = fixedDen * 10 + (c - '0');
        if (!fixed)
            denPh.push_back(c);
    }

    const bool mixed = !intPh.empty();
    double whole = mixed ? std::floor(absValue) : 0;
    const double part = absValue - whole;
    Approx a;
    if (fixed)
        a = {std::round(part * fixedDen), fixedDen};
    else
        a = convergent(part, std::pow(10.0, std::min<double>(denPh.size(), 15)) - 1);
    if (mixed && a.num >= a.den) {
        whole += 1;
        a.num = 0;
    }
    const bool blank = mixed && a.num == 0;

    IntegerCells ints{digitsOf(whole), intPh, s.thousands};
    if (blank && ints.digits.empty())
        ints.digits.assign(1, '0');  // a whole zero still shows when the fraction is blank
    IntegerCells numCells{a.num == 0 ? "0" : digitsOf(a.num), numPh, false};
    const std::string den = fixed ? fixedText : digitsOf(a.den);

    std::string out;
    int ki = 0, kn = 0;
    size_t kd = 0;
    for (size_t i = 0; i < n; ++i) {
        const Token& t = toks[i];
        if (i >= numBegin && i < denEnd) {
            std::string piece;
            if (i < numEnd)
                piece = numCells.cell(kn++);
            else if (i < denBegin)
                piece = t.kind == Tok::Slash ? "/" : t.text;
            else if (fixed)
                piece = i == denBegin ? den : "";
            else {
                piece = kd < den.size() ? std::string(1, den[kd]) : t.ch == '?' ? " " : t.ch == '0' ? "0" : "";
                ++kd;
            }
            out += blank ? std::string(displayWidth(piece), ' ') : piece;
            continue;
        }
        switch (t.kind) {
        case Tok::Ph:
            if (i < numBegin)
                out += ints.cell(ki++);
            break;
        case Tok::Lit:
        case Tok::DigitLit: out += t.text; break;
        case Tok::Point: out += '.'; break;
        case Tok::Percent: out += '%'; break;
        case Tok::Slash: out += '/'; break;
        default: break;
        }
    }
    return out;
}

}  // namespace tonalith::numfmt::detail
