// Plain and scientific number sections: digit placeholders 0 # ?, decimal
// point, thousands separators, scaling commas, percent and literals between
// placeholders.

#include "spreadsheet/numberformat/numberrender.h"
#include "spreadsheet/numberformat/decimal.h"

#include <cstdlib>

namespace tonalith::numfmt::detail {

namespace {

// What a placeholder shows where the value has no digit.
char padFor(char ph) { return ph == '0' ? '0' : ph == '?' ? ' ' : 0; }

// Fraction digits with trailing zeros dropped under # and blanked under ?;
// a '\0' cell shows nothing.
std::string fractionCells(std::string digits, const std::vector<char>& ph) {
    // Walks the placeholders from the right and blanks trailing zero digits: a '?' cell becomes a
    // space and a '#' cell becomes '\0', which shows nothing. It stops at the first nonzero digit
    // or '0' placeholder. digits is indexed by placeholder position, so it needs at least
    // ph.size() characters. Example: "500" under "0#?" gives "5", '\0', ' ', shown as "5 ".
    for (size_t j = ph.size(); j-- > 0;) {
        if (digits[j] != '0' || ph[j] == '0')
            break;
        digits[j] = ph[j] == '?' ? ' ' : '\0';
    }
    return digits;
}

// Renders tokens [begin, end) as a mantissa or plain number whose rounded
// decimal value is d.
std::string renderRun(const std::vector<Token>& toks, size_t begin, size_t end, const Decimal& d, const Layout& l,
                      bool thousands) {
    // The integer cells and the fraction cells are built once, then used in token order: k counts
    // integer placeholders and j counts fraction placeholders.
    IntegerCells ints{integerDigits(d), l.intPh, thousands};
    const auto frac = fractionCells(fractionDigits(d, static_cast<int>(l.fracPh.size())), l.fracPh);
    std::string out;
    int k = 0;
    size_t j = 0;
    for (size_t i = begin; i < end; ++i) {
        const Token& t = toks[i];
        switch (t.kind) {
        case Tok::Ph:
            // A placeholder is an integer cell when there is no point or it comes before the first
            // point; the leftmost cell also takes any excess digits.
            if (l.point == std::string::npos || i < l.point)
                ints.appendCell(out, k++);
            else if (const char c = frac[j++])
                out += c;
            break;
        case Tok::Point:
            // Only the first point is the decimal point; any later point is a literal dot.
            if (i == l.point) {
                // With no integer placeholders the digits still print before the point, and a zero
                // prints nothing there: 12.5 under ".00" gives "12.50", while 0.5 gives ".50".
                if (l.intPh.empty())
                    out += ints.digits;  // no integer placeholder: digits still show
                out += '.';
            } else {
                out += '.';
            }
            break;
        case Tok::Percent: out += '%'; break;
        case Tok::Slash: out += '/'; break;
        case Tok::Lit:
        case Tok::DigitLit: out += t.text; break;
        default: break;
        }
    }
    // With neither an integer placeholder nor a point, the range holds no placeholder at all, so
    // the integer digits go after everything else.
    if (l.intPh.empty() && l.point == std::string::npos)
        out += ints.digits;
    return out;
}

}  // namespace

// The point index is absolute in toks, or npos when there is none. Placeholders after a second
// point still count as fraction placeholders.
Layout layoutOf(const std::vector<Token>& toks, size_t begin, size_t end) {
    Layout l;
    for (size_t i = begin; i < end; ++i) {
        if (toks[i].kind == Tok::Point && l.point == std::string::npos)
            l.point = i;
        else if (toks[i].kind == Tok::Ph)
            (l.point == std::string::npos ? l.intPh : l.fracPh).push_back(toks[i].ch);
    }
    return l;
}

std::string IntegerCells::cell(int k) const {
    std::string out;
    appendCell(out, k);
    return out;
}

void IntegerCells::appendCell(std::string& out, int k) const {
    const int n = static_cast<int>(ph.size());
    const int len = static_cast<int>(digits.size());
    // Placeholder k stands for digit rank n-1-k, counted from the units. The first cell also
    // covers every higher rank up to len-1. Example: ph "#0" and digits "123": cell 0 spans ranks
    // 2..1 and writes "12", and cell 1 writes "3". For the value 5, cell 0 pads with '#', which
    // gives '\0', so it is skipped.
    const int top = k == 0 ? std::max(len, n) - 1 : n - 1 - k;
    const int bottom = n - 1 - k;
    for (int r = top; r >= bottom; --r) {
        char c = r < len ? digits[static_cast<size_t>(len - 1 - r)] : padFor(ph[static_cast<size_t>(n - 1 - r)]);
        if (c == 0)
            continue;
        out += c;
        // The separator follows ranks 3, 6, 9 and never the units, so 1234567 becomes "1,234,567".
        // A space pad gets a space separator, so '?' columns stay aligned.
        if (thousands && r > 0 && r % 3 == 0)
            out += c == ' ' ? ' ' : ',';
    }
}

std::string renderNumber(const Section& s, double absValue) {
    Decimal d = toDecimal(absValue);
    // Each % shifts the exponent by 2 and each scaling comma by -3. The shift happens before
    // rounding, so the decimal count applies to the shown value: 0.125 under "0.0%" gives 12.5.
    // Zero is not shifted.
    if (!d.zero())
        d.exp += 2 * s.percent - 3 * s.scale;
    const Layout& l = s.layout;
    roundDecimals(d, static_cast<int>(l.fracPh.size()));
    return renderRun(s.tokens, 0, s.tokens.size(), d, l, s.thousands);
}

std::string renderScientific(const Section& s, double absValue) {
    const auto& toks = s.tokens;
    // The exponent token counts only after a placeholder (see classify).
    size_t expAt = toks.size();
    // An Exp token counts only with a placeholder somewhere before it, as in classify; otherwise
    // the section renders as a plain number.
    for (size_t i = 0; i < toks.size(); ++i)
        if (toks[i].kind == Tok::Exp) {
            bool ph = false;
            for (size_t j = 0; j < i; ++j)
                ph = ph || toks[j].kind == Tok::Ph;
            if (ph) {
                expAt = i;
                break;
            }
        }
    if (expAt == toks.size())
        return renderNumber(s, absValue);
    const Layout l = layoutOf(toks, 0, expAt);
    const int nInt = static_cast<int>(l.intPh.size());
    bool hash = false;
    for (char c : l.intPh)
        hash = hash || c == '#' || c == '?';

    Decimal d = toDecimal(absValue);
    // Percent is applied here, but scaling commas are not.
    if (!d.zero())
        d.exp += 2 * s.percent;
    int exponent = 0;
    Decimal m = d;
    if (!d.zero()) {
        // With # in the mantissa, the exponent is a multiple of the number of
        // integer placeholders (engineering notation); with zeros only, the
        // mantissa fills them all.
        for (int e10 = d.exp - 1, tries = 0; tries < 2; ++e10, ++tries) {
            // e10 is the value's power of ten, since d is 0.digits times 10^exp. With more than
            // one integer placeholder and any # or ?, the exponent is e10 floored to a multiple of
            // nInt: 0.00123 under "##0.0E+0" gives e10 -3, so the exponent is -3 and the mantissa
            // is 1.23. With zeros only, the mantissa fills every integer placeholder. If rounding
            // carries into an extra digit (9.99 becoming 10.0), the loop retries once with e10 one
            // higher.
            if (nInt == 0)
                exponent = e10 + 1;
            else if (hash && nInt > 1)
                exponent = (e10 >= 0 ? e10 / nInt : -((-e10 + nInt - 1) / nInt)) * nInt;
            else
                exponent = e10 - (nInt - 1);
            m = d;
            m.exp -= exponent;
            roundDecimals(m, static_cast<int>(l.fracPh.size()));
            if (static_cast<int>(integerDigits(m).size()) <= std::max(nInt, 1))
                break;
        }
    }
    // Thousands separators are never used in the mantissa.
    std::string out = renderRun(toks, 0, expAt, m, l, false);

    int expDigits = 0;
    for (size_t i = expAt + 1; i < toks.size(); ++i)
        if (toks[i].kind == Tok::Ph)
            ++expDigits;
    // The exponent is zero-padded to the count of placeholders after E: exponent 5 under "E+00"
    // gives "05".
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < expDigits)
        e.insert(0, static_cast<size_t>(expDigits) - e.size(), '0');
    // A negative exponent always gets '-'; a positive one gets '+' only when the Exp token's sign
    // is '+'.
    out += toks[expAt].text;
    if (exponent < 0)
        out += '-';
    else if (toks[expAt].ch == '+')
        out += '+';
    // The digits are written at the first placeholder after E, and later placeholders add nothing.
    // Literals and % stay in place, and with no placeholder the digits are appended at the end.
    bool expWritten = false;
    for (size_t i = expAt + 1; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == Tok::Ph) {
            if (!expWritten)
                out += e;
            expWritten = true;
        } else if (t.kind == Tok::Lit || t.kind == Tok::DigitLit) {
            out += t.text;
        } else if (t.kind == Tok::Percent) {
            out += '%';
        }
    }
    if (!expWritten)
        out += e;
    return out;
}

}  // namespace tonalith::numfmt::detail
