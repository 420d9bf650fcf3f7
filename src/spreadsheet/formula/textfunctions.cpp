// Text functions. Positions and lengths count UTF-16 units, as Excel's do.
#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"

#include "spreadsheet/displaytext.h"

#include <cmath>

namespace tonalith::formula {
namespace {

Operand of(Value value) { return Operand::Of(std::move(value)); }

QString qtext(std::span<Operand> a, size_t index, CallContext& c) { return ToQText(Single(a[index], c)); }

// A count argument: at least 0, whole.
qsizetype countArg(std::span<Operand> a, size_t index, CallContext& c, double fallback) {
    // fallback goes to NumberArg: 1 for LEFT and RIGHT, 0 for MID. Truncation comes first, so -0.5
    // becomes 0 and passes. The cap of 1e9 keeps the cast to qsizetype in range, and a count past
    // the text's length takes all of it.
    const double n = std::trunc(NumberArg(a, index, c, fallback));
    if (n < 0)
        Fail(Error::Value);
    return static_cast<qsizetype>(std::min(n, 1e9));
}

}  // namespace

// CONCATENATE reduces each argument to one value with Single. The byte length is checked after
// every piece, so a long list fails with #VALUE! once it passes four bytes per allowed UTF-16
// unit.
Operand FnConcatenate(std::span<Operand> a, CallContext& c) {
    std::string joined;
    for (const Operand& arg : a) {
        joined += ToText(Single(arg, c));
        if (joined.size() > 4 * MaxTextUnits)
            Fail(Error::Value);
    }
    return of(TextResult(std::move(joined)));
}

// CONCAT walks every value of every argument, ranges included, with the same running length check.
Operand FnConcat(std::span<Operand> a, CallContext& c) {
    std::string joined;
    for (const Operand& arg : a)
        ForEachValue(arg, c, [&](const Value& value, bool) {
            joined += ToText(value);
            if (joined.size() > 4 * MaxTextUnits)
                Fail(Error::Value);
        });
    return of(TextResult(std::move(joined)));
}

Operand FnTextJoin(std::span<Operand> a, CallContext& c) {
    const std::string delimiter = TextArg(a, 0, c);
    const bool ignoreEmpty = ToBoolean(Single(a[1], c));
    std::string joined;
    // first is shared by all arguments, so delimiters go only between added items, across argument
    // boundaries too. A single argument is added as it is, without ForEachValue.
    bool first = true;
    for (const Operand& arg : a.subspan(2)) {
        auto add = [&](const Value& value) {
            const std::string text = ToText(value);
            if (ignoreEmpty && text.empty())
                return;
            if (!first)
                joined += delimiter;
            joined += text;
            first = false;
            if (joined.size() > 4 * MaxTextUnits)
                Fail(Error::Value);
        };
        if (arg.form == Operand::Form::Single) {
            add(arg.value);
        } else if (ignoreEmpty) {
            // Only the cells that hold something can add to the text.
            ForEachValue(arg, c, [&](const Value& value, bool) { add(value); });
        } else {
            // Empty cells count too when they are not ignored, and each adds a delimiter, or
            // nothing at all past the held block when there is none.
            const Grid grid(arg, c);
            // The walk goes row by row: the held cells, then the rest value for each column past
            // the held block, then whole rows past it. restAdds is false only when the rest prints
            // empty and the delimiter is empty, because those additions would change nothing.
            // Example: a 3 by 2 range holding only "a" at its corner, with an empty rest and
            // delimiter ",", gives "a,,,,,".
            const Value rest = grid.rest();
            const bool restAdds = !(ToText(rest).empty() && delimiter.empty());
            const uint32_t restColumns = grid.columns() - grid.heldColumns();
            for (uint32_t r = 0; r < grid.heldRows(); ++r) {
                for (uint32_t col = 0; col < grid.heldColumns(); ++col)
                    add(grid.at(r, col));
                // Each addition makes the text longer, so the length limit ends this loop.
                for (uint32_t col = 0; restAdds && col < restColumns; ++col)
                    add(rest);
            }
            for (uint64_t i = 0; restAdds && i < uint64_t{grid.rows() - grid.heldRows()} * grid.columns(); ++i)
                add(rest);
        }
    }
    return of(TextResult(std::move(joined)));
}

Operand FnLeft(std::span<Operand> a, CallContext& c) {
    // LEFT and RIGHT take one unit when the count is left out.
    return of(TextResult(qtext(a, 0, c).left(countArg(a, 1, c, 1))));
}
Operand FnRight(std::span<Operand> a, CallContext& c) {
    return of(TextResult(qtext(a, 0, c).right(countArg(a, 1, c, 1))));
}
Operand FnMid(std::span<Operand> a, CallContext& c) {
    // A start below 1 is #VALUE! even on empty text. The count is checked before a start past the
    // end returns empty text, so a negative count is #VALUE! there too. MID("abc", 2, 5) is "bc".
    const QString text = qtext(a, 0, c);
    const double start = std::trunc(NumberArg(a, 1, c));
    if (start < 1)
        Fail(Error::Value);
    const qsizetype count = countArg(a, 2, c, 0);
    if (start > static_cast<double>(text.size()))
        return of(Value::Str({}));
    return of(TextResult(text.mid(static_cast<qsizetype>(start) - 1, count)));
}
Operand FnLen(std::span<Operand> a, CallContext& c) {
    // A character outside the Basic Multilingual Plane counts as two UTF-16 units.
    return of(Value::Num(static_cast<double>(qtext(a, 0, c).size())));
}
Operand FnUpper(std::span<Operand> a, CallContext& c) { return of(TextResult(qtext(a, 0, c).toUpper())); }
Operand FnLower(std::span<Operand> a, CallContext& c) { return of(TextResult(qtext(a, 0, c).toLower())); }
Operand FnProper(std::span<Operand> a, CallContext& c) {
    // Each character is raised to capital when the one before it is not a letter, and lowered
    // otherwise: "o'neil 2nd" becomes "O'Neil 2Nd".
    QString text = qtext(a, 0, c);
    bool afterLetter = false;
    for (QChar& ch : text) {
        ch = afterLetter ? ch.toLower() : ch.toUpper();
        afterLetter = ch.isLetter();
    }
    return of(TextResult(text));
}
Operand FnTrim(std::span<Operand> a, CallContext& c) {
    // Only the ASCII space is trimmed. Leading spaces are skipped, inner runs shrink to one space,
    // and a single trailing space left at the end is removed. Working on UTF-8 bytes is sound
    // because the space byte never occurs inside a multi-byte character.
    const std::string text = TextArg(a, 0, c);
    std::string trimmed;
    for (char ch : text) {
        if (ch == ' ' && (trimmed.empty() || trimmed.back() == ' '))
            continue;
        trimmed.push_back(ch);
    }
    if (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    return of(Value::Str(std::move(trimmed)));
}

Operand FnSubstitute(std::span<Operand> a, CallContext& c) {
    QString text = qtext(a, 0, c);
    const QString old = qtext(a, 1, c);
    const QString replacement = qtext(a, 2, c);
    // An empty search text replaces nothing.
    if (old.isEmpty())
        return of(TextResult(text));
    // With an instance, only the nth match is replaced. Searching resumes past the whole previous
    // match, so matches do not overlap: SUBSTITUTE("aaa", "aa", "b", 2) finds no second match and
    // returns the text unchanged. Fewer matches than the instance likewise leave it unchanged.
    if (a.size() > 3) {
        const double instance = std::trunc(NumberArg(a, 3, c));
        if (instance < 1)
            Fail(Error::Value);
        qsizetype at = -1;
        for (double seen = 0; seen < instance; ++seen) {
            at = text.indexOf(old, at + (at < 0 ? 1 : old.size()));
            if (at < 0)
                return of(TextResult(text));
        }
        return of(TextResult(text.replace(at, old.size(), replacement)));
    }
    // Without an instance, every non-overlapping match from the left is replaced, and the length
    // is checked after each replacement.
    QString result;
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(old, from)) >= 0; from = at + old.size()) {
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        if (result.size() > static_cast<qsizetype>(MaxTextUnits))
            Fail(Error::Value);
    }
    result += QStringView(text).mid(from);
    return of(TextResult(result));
}

Operand FnRept(std::span<Operand> a, CallContext& c) {
    const std::string text = TextArg(a, 0, c);
    // Empty text or a zero count returns empty text first. After that, the projected byte length
    // is checked in doubles before anything is built, so a huge count fails without growing a
    // string.
    const double times = std::trunc(NumberArg(a, 1, c));
    if (times < 0)
        Fail(Error::Value);
    if (text.empty() || times == 0)
        return of(Value::Str({}));
    if (times * static_cast<double>(text.size()) > 4.0 * MaxTextUnits)
        Fail(Error::Value);
    std::string repeated;
    for (double i = 0; i < times; ++i)
        repeated += text;
    return of(TextResult(std::move(repeated)));
}

namespace {
// FIND and SEARCH share this body. The start may be one past the end, where only empty text is
// found: FIND("", "abc", 4) is 4. FIND is case-sensitive. SEARCH ignores case and switches to
// wildcard matching only when the text holds *, ? or ~.
Operand find(std::span<Operand> a, CallContext& c, bool search) {
    const QString what = qtext(a, 0, c);
    const QString within = qtext(a, 1, c);
    const double start = std::trunc(NumberArg(a, 2, c, 1));
    if (start < 1 || start > static_cast<double>(within.size()) + 1)
        Fail(Error::Value);
    const auto from = static_cast<qsizetype>(start) - 1;
    if (!search ||
        !(what.contains(QLatin1Char('*')) || what.contains(QLatin1Char('?')) || what.contains(QLatin1Char('~')))) {
        const qsizetype at = within.indexOf(what, from, search ? Qt::CaseInsensitive : Qt::CaseSensitive);
        if (at < 0)
            Fail(Error::Value);
        return of(Value::Num(static_cast<double>(at + 1)));
    }
    // The first start from which the pattern matches, whatever follows it.
    const QString pattern = what + QLatin1Char('*');
    // at runs up to the length, so a pattern that can match empty text still matches at the end.
    for (qsizetype at = from; at <= within.size(); ++at)
        if (WildcardMatch(within.mid(at), pattern))
            return of(Value::Num(static_cast<double>(at + 1)));
    Fail(Error::Value);
}
}  // namespace

Operand FnFind(std::span<Operand> a, CallContext& c) { return find(a, c, false); }
Operand FnSearch(std::span<Operand> a, CallContext& c) { return find(a, c, true); }

Operand FnText(std::span<Operand> a, CallContext& c) {
    // The format text is read before an error in the value is raised. Numbers, booleans and empty
    // values are formatted by their number. Text that reads as a number is formatted as that
    // number, and other text goes through format.text. The workbook's date system is passed for
    // dates.
    const Value value = Single(a[0], c);
    const CellFormat format(TextArg(a, 1, c));
    if (value.isError())
        Fail(value.error);
    double number = 0;
    if (value.kind == Kind::Number || value.kind == Kind::Boolean || value.kind == Kind::Empty)
        number = value.number;
    else if (!TextToNumber(value.text, number))
        return of(TextResult(format.text(value.text)));
    return of(TextResult(format.number(number, c.date1904)));
}

Operand FnValue(std::span<Operand> a, CallContext& c) {
    // Numbers pass unchanged and booleans are #VALUE!; everything else, text included, goes
    // through ToNumber.
    const Value value = Single(a[0], c);
    if (value.kind == Kind::Number)
        return of(value);
    if (value.kind == Kind::Boolean)
        Fail(Error::Value);
    return of(Value::Num(ToNumber(value)));
}

}  // namespace tonalith::formula

namespace tonalith::formula {
namespace {
// Characters 128-159 of Windows' Western code page, the one CHAR and CODE count in.
constexpr char16_t Windows1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
}  // namespace

Operand FnExact(std::span<Operand> a, CallContext& c) {
    // EXACT compares the UTF-8 bytes, so case and every character must match.
    return Operand::Of(Value::Bool(TextArg(a, 0, c) == TextArg(a, 1, c)));
}

Operand FnChar(std::span<Operand> a, CallContext& c) {
    // Codes are truncated and must be 1 to 255. Codes 128 to 159 come from the table above; all
    // others map to the same Unicode code point, where the Western code page agrees with Latin-1.
    const double code = std::trunc(NumberArg(a, 0, c));
    if (code < 1 || code > 255)
        Fail(Error::Value);
    const auto n = static_cast<int>(code);
    const QChar ch = n >= 128 && n < 160 ? QChar(Windows1252[n - 128]) : QChar(n);
    return Operand::Of(TextResult(QString(ch)));
}

Operand FnCode(std::span<Operand> a, CallContext& c) {
    // Only the first UTF-16 unit is read, and empty text is #VALUE!. A unit that CHAR maps to
    // itself comes back unchanged, and one found in the table gives 128 plus its index. Anything
    // else gives the code of '?'.
    const QString text = ToQText(Single(a[0], c));
    if (text.isEmpty())
        Fail(Error::Value);
    const char16_t first = text[0].unicode();
    if (first < 128 || (first >= 160 && first < 256))
        return Operand::Of(Value::Num(first));
    for (int i = 0; i < 32; ++i)
        if (Windows1252[i] == first)
            return Operand::Of(Value::Num(128 + i));
    return Operand::Of(Value::Num('?'));
}

Operand FnReplace(std::span<Operand> a, CallContext& c) {
    QString text = ToQText(Single(a[0], c));
    // Start and count are truncated, and all four arguments are read before the check. A start
    // past the end appends, and a count past the end replaces to the end: REPLACE("abc", 10, 1,
    // "x") is "abcx".
    const double start = std::trunc(NumberArg(a, 1, c)), count = std::trunc(NumberArg(a, 2, c));
    const QString replacement = ToQText(Single(a[3], c));
    if (start < 1 || count < 0)
        Fail(Error::Value);
    const auto from = static_cast<qsizetype>(std::min(start - 1, static_cast<double>(text.size())));
    const auto length = static_cast<qsizetype>(std::min(count, static_cast<double>(text.size())));
    return Operand::Of(TextResult(text.replace(from, length, replacement)));
}

Operand FnClean(std::span<Operand> a, CallContext& c) {
    std::string text = TextArg(a, 0, c);
    // This removes bytes below 32, the ASCII control characters. Every byte of a multi-byte UTF-8
    // character is 128 or more, so no other character is touched.
    std::erase_if(text, [](char ch) { return static_cast<unsigned char>(ch) < 32; });
    return Operand::Of(Value::Str(std::move(text)));
}

Operand FnT(std::span<Operand> a, CallContext& c) {
    // T: an error fails the call, text passes unchanged, and any other value gives empty text.
    const Value value = Single(a[0], c);
    if (value.isError())
        Fail(value.error);
    return Operand::Of(value.kind == Kind::Text ? value : Value::Str({}));
}

Operand FnN(std::span<Operand> a, CallContext& c) {
    // N: numbers and booleans give their number, an error fails the call, and text or an empty
    // value gives 0.
    const Value value = Single(a[0], c);
    if (value.isError())
        Fail(value.error);
    return Operand::Of(Value::Num(value.kind == Kind::Number || value.kind == Kind::Boolean ? value.number : 0));
}

}  // namespace tonalith::formula
