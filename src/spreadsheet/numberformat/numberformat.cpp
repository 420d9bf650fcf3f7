// Entry points: section choice, sign handling, text sections, built-in codes
// and the per-thread cache of parsed codes.

#include "spreadsheet/numberformat/numberformat.h"
#include "spreadsheet/numberformat/date.h"
#include "spreadsheet/numberformat/decimal.h"
#include "spreadsheet/numberformat/formatcode.h"
#include "spreadsheet/numberformat/fraction.h"
#include "spreadsheet/numberformat/numberrender.h"
#include "spreadsheet/numberformat/sections.h"
#include "spreadsheet/numberformat/spokendate.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace tonalith::numfmt {

namespace {

using detail::Condition;
using detail::Format;
using detail::Kind;
using detail::Section;
using detail::Tok;

struct Choice {
    const Section* section = nullptr;
    bool minus = false;        // show a leading minus and render the absolute value
    bool byCondition = false;  // the section's own condition chose it: no minus, General included
};

Choice choose(const Format& f, double v) {
    const auto& idx = f.numberSections;
    const size_t n = idx.size();
    auto sec = [&](size_t k) { return &f.sections[static_cast<size_t>(idx[k])]; };
    if (n == 0)
        return {};
    if (!f.hasCondition) {
        if (n == 1 || (v > 0) || (v == 0 && n == 2))
            return {sec(0), v < 0};
        if (v < 0)
            return {sec(1), false};
        return {sec(2), false};
    }
    // With conditions the sections are tried in order; a second section
    // without a condition takes the negatives when a third one exists.
    const Section* chosen = nullptr;
    bool impliedNegative = false;
    if (sec(0)->cond.test(v)) {
        chosen = sec(0);
    } else if (n >= 2) {
        const Condition& c1 = sec(1)->cond;
        if (c1.op != Condition::None)
            chosen = c1.test(v) ? sec(1) : (n >= 3 ? sec(2) : nullptr);
        else if (n == 2 || v < 0)
            chosen = sec(1), impliedNegative = n >= 3;
        else
            chosen = sec(2);
    }
    if (!chosen)
        return {};
    // A number that a section's own condition picked shows without its minus sign; the
    // section that takes whatever the conditions left keeps it.
    const bool byCondition = chosen->cond.op != Condition::None;
    return {chosen, v < 0 && !impliedNegative && !byCondition, byCondition};
}

std::string renderLiterals(const Section& s, std::string_view general, std::string_view text) {
    std::string out;
    for (const auto& t : s.tokens) {
        if (t.kind == Tok::Lit || t.kind == Tok::DigitLit)
            out += t.text;
        else if (t.kind == Tok::General)
            out += general;
        else if (t.kind == Tok::At)
            out += text;
    }
    return out;
}

std::string withSign(bool minus, std::string text) {
    if (minus)
        text.insert(text.begin(), '-');
    return text;
}

std::string render(const Section& s, double v, const Choice& c, bool date1904) {
    const double a = std::fabs(v);
    const bool minus = c.minus;
    switch (s.kind) {
    case Kind::Empty: return {};
    case Kind::Literal: return renderLiterals(s, {}, {});
    // General keeps its own sign, in the negative section too, unless a condition chose it.
    case Kind::General: return renderLiterals(s, formatGeneral(c.byCondition ? a : v), {});
    case Kind::Number: return withSign(minus, detail::renderNumber(s, a));
    case Kind::Scientific: return withSign(minus, detail::renderScientific(s, a));
    case Kind::Fraction: return withSign(minus, detail::renderFraction(s, a));
    case Kind::Date: return detail::renderDate(s, minus ? -a : a, date1904);
    case Kind::Text: return formatGeneral(v);
    }
    return {};
}

std::string formatWith(const Format& f, double value, bool date1904) {
    if (!f.valid)
        return formatGeneral(value);
    const Choice c = choose(f, value);
    if (!c.section)
        return formatGeneral(value);
    return render(*c.section, value, c, date1904);
}

}  // namespace

std::string formatValue(double value, std::string_view code, bool date1904) {
    if (!std::isfinite(value))
        return "#NUM!";
    return formatWith(detail::cachedFormat(code), value, date1904);
}

std::string formatValue(double value, const ParsedCode& code, bool date1904) {
    if (!std::isfinite(value))
        return "#NUM!";
    return formatWith(*code, value, date1904);
}

namespace {

// The words `speak` gives for the value under the section the code chooses for it, when that
// section shows a date or time.
template <typename Speak>
std::string spokenBy(double value, const ParsedCode& code, Speak speak) {
    if (!code || !code->valid || !std::isfinite(value))
        return {};
    const Choice c = choose(*code, value);
    if (!c.section || c.section->kind != Kind::Date)
        return {};
    const double a = std::fabs(value);
    return speak(*c.section, c.minus ? -a : a);
}

}  // namespace

std::string spokenValue(double value, const ParsedCode& code, bool date1904) {
    return spokenBy(value, code, [&](const Section& s, double v) { return detail::speakDate(s, v, date1904); });
}

std::string spokenDays(double days, const ParsedCode& code) { return spokenBy(days, code, detail::speakDays); }

ParsedCode parseCode(std::string_view code) { return detail::sharedFormat(code); }

std::string formatText(std::string_view text, std::string_view code) {
    const Format& f = detail::cachedFormat(code);
    if (!f.valid || f.textSection < 0 || text.empty())
        return std::string(text);
    return renderLiterals(f.sections[static_cast<size_t>(f.textSection)], text, text);
}

bool isDateCode(std::string_view code) {
    const Format& f = detail::cachedFormat(code);
    if (!f.valid)
        return false;
    for (int i : f.numberSections)
        if (f.sections[static_cast<size_t>(i)].kind == Kind::Date)
            return true;
    return false;
}

bool isValidCode(std::string_view code) { return detail::cachedFormat(code).valid; }

std::string builtinCode(int id) {
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "\"$\"#,##0_);\\(\"$\"#,##0\\)";
    case 6: return "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)";
    case 7: return "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)";
    case 8: return "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13:
        return "# ?"
               "?/??";  // split so "??/" is not read as a trigraph
    case 14: return "m/d/yyyy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yyyy h:mm";
    case 37: return "#,##0_);(#,##0)";
    case 38: return "#,##0_);[Red](#,##0)";
    case 39: return "#,##0.00_);(#,##0.00)";
    case 40: return "#,##0.00_);[Red](#,##0.00)";
    case 41: return "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42: return "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43: return "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
    case 44: return "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return {};
    }
}

std::string undefinedIdCode(int id) {
    if ((id >= 27 && id <= 31) || (id >= 50 && id <= 58))
        return builtinCode(14);
    return builtinCode(id);
}

namespace {

std::string scientificGeneral(const detail::Decimal& d) {
    // Six significant digits, fewer when a three-digit exponent needs the room.
    for (int sig = 6; sig >= 1; --sig) {
        detail::Decimal r = d;
        detail::roundDecimals(r, sig - r.exp);
        const int e = r.exp - 1;
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        std::string m(1, r.digits[0]);
        if (r.digits.size() > 1)
            m += "." + r.digits.substr(1);
        if (m.size() + std::string_view(ebuf).size() <= 11 || sig == 1)
            return m + ebuf;
    }
    return {};
}

}  // namespace

std::string formatGeneral(double value) {
    if (std::isnan(value) || std::isinf(value))
        return "#NUM!";
    if (value == 0)
        return "0";
    const std::string sign = value < 0 ? "-" : "";
    const detail::Decimal d = detail::toDecimal(std::fabs(value));
    if (d.exp >= 1) {
        // Up to 11 integer digits fit; the rest of the 11 characters go to decimals.
        if (d.exp <= 11) {
            detail::Decimal r = d;
            detail::roundDecimals(r, std::max(0, 10 - d.exp));
            if (r.exp <= 11) {
                std::string s = detail::integerDigits(r);
                const long frac = static_cast<long>(r.digits.size()) - r.exp;
                if (frac > 0)
                    s += "." + detail::fractionDigits(r, static_cast<int>(frac));
                return sign + s;
            }
        }
        return sign + scientificGeneral(d);
    }
    // Below one: "0." leaves nine decimals. Keep the decimal form while it
    // shows as many significant digits as the scientific form would.
    detail::Decimal six = d;
    detail::roundDecimals(six, 6 - six.exp);
    detail::Decimal r = d;
    detail::roundDecimals(r, 9);
    if (!r.zero() && r.exp <= 0 && 9 + r.exp >= static_cast<int>(six.digits.size())) {
        const int frac = static_cast<int>(r.digits.size()) - r.exp;
        return sign + "0." + detail::fractionDigits(r, frac);
    }
    if (!r.zero() && r.exp == 1)  // rounded up to 1
        return sign + "1";
    return sign + scientificGeneral(d);
}

}  // namespace tonalith::numfmt
