// Second pass over a parsed section: decides what kind of section it is and
// settles the meaning of tokens that depend on their neighbours.

#include "spreadsheet/numberformat/sections.h"
#include "spreadsheet/numberformat/numberrender.h"

#include <algorithm>

namespace tonalith::numfmt::detail {

namespace {

// Counts both clock hours and elapsed hours.
bool isTimeHourLike(const Token& t) {
    return (t.kind == Tok::Date && t.ch == 'h') || (t.kind == Tok::Elapsed && t.ch == 'h');
}
bool isSecondLike(const Token& t) {
    return (t.kind == Tok::Date && t.ch == 's') || (t.kind == Tok::Elapsed && t.ch == 's');
}
bool isDateTimeToken(const Token& t) { return t.kind == Tok::Date || t.kind == Tok::Elapsed; }

// m and mm mean minutes right after an hour or right before a second.
void resolveMinutes(std::vector<Token>& toks) {
    for (size_t i = 0; i < toks.size(); ++i) {
        Token& t = toks[i];
        // Only m and mm can mean minutes; mmm and longer stay month names.
        if (t.kind != Tok::Date || t.ch != 'm' || t.count > 2)
            continue;
        bool minute = false;
        // The nearest date or time token on each side decides, whatever literals lie between:
        // "h:mm" is minutes, "mm:ss" is minutes by the forward look, and "mm/dd" is a month.
        for (size_t j = i; j-- > 0;)
            if (isDateTimeToken(toks[j])) {
                minute = isTimeHourLike(toks[j]);
                break;
            }
        for (size_t j = i + 1; !minute && j < toks.size(); ++j)
            if (isDateTimeToken(toks[j])) {
                minute = isSecondLike(toks[j]);
                break;
            }
        // 'n' marks a minute from here on.
        if (minute)
            t.ch = 'n';
    }
}

}  // namespace

// In a date section ".0", ".00", ".000" are fractions of a second; every other
// number character is shown as it is.
void prepareDate(Section& s) {
    resolveMinutes(s.tokens);
    std::vector<Token> out;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        // A point followed by '0' placeholders becomes one SubSec token of at most three digits,
        // so ".0000" shows three. subSecDigits keeps the largest count in the section.
        if (t.kind == Tok::Point && i + 1 < s.tokens.size() && s.tokens[i + 1].kind == Tok::Ph &&
            s.tokens[i + 1].ch == '0') {
            int n = 0;
            while (i + 1 < s.tokens.size() && s.tokens[i + 1].kind == Tok::Ph && s.tokens[i + 1].ch == '0')
                ++n, ++i;
            const int shown = std::min(n, 3);
            s.subSecDigits = std::max(s.subSecDigits, shown);
            out.push_back(Token{Tok::SubSec, 0, shown, {}});
            continue;
        }
        switch (t.kind) {
        // Every other number token turns into a literal of its own text, so the date renderer
        // meets no number tokens.
        case Tok::Ph: out.push_back(Token{Tok::Lit, 0, 0, std::string(1, t.ch)}); break;
        case Tok::Point: out.push_back(Token{Tok::Lit, 0, 0, "."}); break;
        case Tok::Comma: out.push_back(Token{Tok::Lit, 0, 0, ","}); break;
        case Tok::Percent: out.push_back(Token{Tok::Lit, 0, 0, "%"}); break;
        case Tok::Slash: out.push_back(Token{Tok::Lit, 0, 0, "/"}); break;
        // An Exp token becomes its letter followed by its sign.
        case Tok::Exp: out.push_back(Token{Tok::Lit, 0, 0, t.text + t.ch}); break;
        default: out.push_back(t);
        }
    }
    s.tokens = std::move(out);
}

// Commas between digit placeholders switch on thousands separators; commas
// right after the last placeholder of a part divide by 1000 each.
void prepareNumber(Section& s) {
    auto& toks = s.tokens;
    for (size_t i = 0; i < toks.size(); ++i) {
        // Each % counts once; renderNumber later shifts the value by two decimal places per count.
        if (toks[i].kind == Tok::Percent)
            ++s.percent;
        if (toks[i].kind != Tok::Comma)
            continue;
        size_t j = i;
        // A run of commas is handled as one, and i = j - 1 then skips past it.
        while (j < toks.size() && toks[j].kind == Tok::Comma)
            ++j;
        const bool afterDigit = i > 0 && toks[i - 1].kind == Tok::Ph;
        const bool beforeDigit = j < toks.size() && toks[j].kind == Tok::Ph;
        // A run between placeholders turns on thousands separators, as in "#,##0". A run after a
        // placeholder with no placeholder after it scales by 1000 per comma, so "0.0,," divides by
        // a million. Any other run becomes literal commas.
        if (afterDigit && beforeDigit)
            s.thousands = true;
        else if (afterDigit)
            s.scale += static_cast<int>(j - i);
        else
            for (size_t k = i; k < j; ++k)
                toks[k] = Token{Tok::Lit, 0, 0, ","};
        i = j - 1;
    }
    // The layout is computed after the commas are settled.
    s.layout = layoutOf(toks, 0, toks.size());
}

Kind classify(const Section& s) {
    bool ph = false, date = false, general = false, at = false, exp = false, slash = false;
    // exp and slash are set only once a placeholder has been seen, the same rule renderScientific
    // and renderFraction use to find their token.
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Tok::Ph: ph = true; break;
        case Tok::Date:
        case Tok::AmPm:
        case Tok::Elapsed: date = true; break;
        case Tok::General: general = true; break;
        case Tok::At: at = true; break;
        case Tok::Exp: exp = exp || ph; break;
        case Tok::Slash: slash = slash || ph; break;
        default: break;
        }
    }
    // Precedence: @ wins over any date token, date over General, General over an exponent, an
    // exponent over a fraction bar, and that over plain placeholders.
    if (at)
        return Kind::Text;
    if (date)
        return Kind::Date;
    if (general)
        return Kind::General;
    if (exp)
        return Kind::Scientific;
    if (slash)
        return Kind::Fraction;
    if (ph)
        return Kind::Number;
    // A section with no tokens at all is Empty; one with only literals is Literal.
    return s.tokens.empty() ? Kind::Empty : Kind::Literal;
}

}  // namespace tonalith::numfmt::detail
