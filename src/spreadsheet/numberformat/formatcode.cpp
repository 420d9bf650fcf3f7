// Turns a format code into sections of tokens. Parsing is done once per code
// (see cachedFormat); rendering only walks the tokens.

#include "spreadsheet/numberformat/formatcode.h"
#include "spreadsheet/numberformat/sections.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

namespace tonalith::numfmt::detail {
namespace {

// Passing the char through unsigned char keeps tolower defined for bytes above 0x7F.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view s, size_t i, std::string_view word) {
    // i must not exceed s.size(), or the unsigned subtraction wraps; when fewer than word.size()
    // bytes remain the match fails without reading past the end.
    if (s.size() - i < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (lower(s[i + k]) != lower(word[k]))
            return false;
    return true;
}

size_t utf8Length(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte alone: 0xE2 gives 3 and 0xF0 gives 4, and a stray
    // continuation byte (0x80 to 0xBF) counts as 2. The result is clamped to the bytes left, so a
    // sequence cut off at the end is taken as it stands.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - i);
}

char32_t utf8Decode(std::string_view s, size_t i, size_t n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (n == 1)
        return c;
    // The mask keeps the payload bits of the lead byte: n = 2 gives 0x1F, n = 3 gives 0x0F and n =
    // 4 gives 0x07. Each continuation byte then adds its low six bits.
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// Unquoted symbols and pictographs are refused as Excel refuses them; letters
// of other scripts and currency signs are shown as they are.
bool refusedCodePoint(char32_t cp) {
    return (cp >= 0x2190 && cp <= 0x2BFF) || (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0x1F000;
}

bool isColour(std::string_view s) {
    static constexpr std::string_view names[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
    for (auto n : names)
        if (s.size() == n.size() && startsWithNoCase(s, 0, n))
            return true;
    // A name such as "Color10" is accepted: "color" followed by one or more digits only. "color"
    // on its own is not accepted here.
    if (s.size() > 5 && startsWithNoCase(s, 0, "color")) {
        for (size_t i = 5; i < s.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(s[i])))
                return false;
        return true;
    }
    return false;
}

// Parses one section, already split off at its semicolons, in a single left-to-right pass. Each
// step consumes one construct and appends tokens to sec_. A refused construct clears ok_, which
// stops the loop, and parse then returns false without touching its output.
class SectionParser {
public:
    explicit SectionParser(std::string_view src) : s_(src) {}

    bool parse(Section& out) {
        while (i_ < s_.size() && ok_)
            step();
        if (!ok_)
            return false;
        // sec_ is moved out, so parse gives a usable result only on its first call.
        out = std::move(sec_);
        return true;
    }

private:
    void push(Tok kind, char ch = 0, int count = 0, std::string text = {}) {
        sec_.tokens.push_back(Token{kind, ch, count, std::move(text)});
    }
    void lit(std::string_view t) { push(Tok::Lit, 0, 0, std::string(t)); }

    // Length of the run of letter c (either case) starting at i_.
    int run(char c) {
        // Matches either case, so "MMm" at i_ gives 3; callers pass the lowered letter.
        size_t j = i_;
        while (j < s_.size() && lower(s_[j]) == c)
            ++j;
        return static_cast<int>(j - i_);
    }

    void bracket() {
        const size_t close = s_.find(']', i_ + 1);
        if (close == std::string_view::npos) {
            ok_ = false;
            return;
        }
        // i_ moves past ']' before the body is examined, so every branch below leaves the parser
        // after the bracket.
        const std::string_view body = s_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        if (body.empty()) {
            ok_ = false;
        } else if (body[0] == '$') {
            // [$symbol-locale]: show the symbol, the locale does not change
            // en-US output. [$-x-sysdate] and the like have no symbol.
            std::string_view sym = body.substr(1);
            // The symbol ends at its first '-', so "[$-abc]" shows nothing and only sets the
            // locale flag.
            sym = sym.substr(0, sym.find('-'));
            if (!sym.empty())
                lit(sym);
            // A locale tag makes later g runs acceptable; see step.
            localeTag_ = true;
        } else if (body[0] == '<' || body[0] == '>' || body[0] == '=') {
            condition(body);
        } else if (char c = lower(body[0]); (c == 'h' || c == 'm' || c == 's') &&
                                            body.find_first_not_of(std::string{
                                                c, static_cast<char>(std::toupper(c))}) == std::string_view::npos) {
            // "[hhh]" is refused. The token is still pushed, but parse discards the section once
            // ok_ is false.
            if (body.size() > 2)
                ok_ = false;
            // "[mm]" becomes elapsed minutes here, never months.
            push(Tok::Elapsed, c, static_cast<int>(body.size()));
        } else if (isColour(body)) {
            // Colours do not change the text.
        } else {
            // Calendar and numeral-system tags such as [DBNum1], [ENG], [JPN].
            for (char ch : body)
                if (!std::isalnum(static_cast<unsigned char>(ch)))
                    ok_ = false;
            localeTag_ = true;
        }
    }

    void condition(std::string_view body) {
        Condition& c = sec_.cond;
        size_t n = 1;
        // The two-character operators are tested first, so "<=5" is not read as '<' with the bound
        // "=5".
        if (body.size() > 1 && body[0] == '<' && body[1] == '=')
            c.op = Condition::Le, n = 2;
        else if (body.size() > 1 && body[0] == '>' && body[1] == '=')
            c.op = Condition::Ge, n = 2;
        else if (body.size() > 1 && body[0] == '<' && body[1] == '>')
            c.op = Condition::Ne, n = 2;
        else
            c.op = body[0] == '<' ? Condition::Lt : body[0] == '>' ? Condition::Gt : Condition::Eq;
        // Only trailing spaces are trimmed here, and the remainder must parse whole: "[>=100]"
        // gives Ge 100, while "[>]" and "[>1x]" are refused.
        std::string num(body.substr(n));
        while (!num.empty() && num.back() == ' ')
            num.pop_back();
        char* end = nullptr;
        c.bound = std::strtod(num.c_str(), &end);
        if (num.empty() || end != num.c_str() + num.size())
            ok_ = false;
    }

    void step() {
        const char c = s_[i_];
        const char lc = lower(c);
        // Symbols are matched on the raw character first; letters are matched afterwards,
        // case-insensitively.
        switch (c) {
        case '"': {
            const size_t close = s_.find('"', i_ + 1);
            if (close == std::string_view::npos) {
                ok_ = false;
                return;
            }
            // The quotes are dropped and the text between them is kept as one literal; an
            // unterminated quote refuses the section.
            lit(s_.substr(i_ + 1, close - i_ - 1));
            i_ = close + 1;
            return;
        }
        case '\\':
        case '_':
        case '*': {
            ++i_;
            // A trailing '\\', '_' or '*' with nothing after it is dropped silently.
            if (i_ >= s_.size())
                return;
            // The sign takes one whole UTF-8 character, so "\\€" keeps all three bytes of the euro
            // sign.
            const size_t n = utf8Length(s_, i_);
            if (c == '\\')
                lit(s_.substr(i_, n));
            else if (c == '_')
                lit(" ");  // a space as wide as the character: one space in plain text
            i_ += n;       // '*' repeats its character to fill the cell: nothing in text
            return;
        }
        case '[': bracket(); return;
        case '0':
        case '#':
        case '?':
            push(Tok::Ph, c);
            ++i_;
            return;
        case '.':
            push(Tok::Point);
            ++i_;
            return;
        case ',':
            push(Tok::Comma);
            ++i_;
            return;
        case '%':
            push(Tok::Percent);
            ++i_;
            return;
        case '/':
            push(Tok::Slash);
            ++i_;
            return;
        case '@':
            push(Tok::At);
            ++i_;
            return;
        default: break;
        }
        // '0' never reaches this branch, because it is a placeholder above.
        if (c >= '1' && c <= '9') {
            push(Tok::DigitLit, c, 0, std::string(1, c));
            ++i_;
        } else if (lc == 'e' && i_ + 1 < s_.size() && (s_[i_ + 1] == '+' || s_[i_ + 1] == '-')) {
            push(Tok::Exp, s_[i_ + 1], 0, std::string(1, c));
            i_ += 2;
        } else if (startsWithNoCase(s_, i_, "general")) {
            push(Tok::General);
            i_ += 7;
        } else if (startsWithNoCase(s_, i_, "am/pm")) {
            push(Tok::AmPm, 'A');
            sec_.twelveHour = true;
            i_ += 5;
        } else if (startsWithNoCase(s_, i_, "a/p")) {
            // startsWithNoCase has guaranteed three characters, so s_[i_ + 2] exists. "A/P" keeps
            // "AP" and "a/p" keeps "ap", which renderDate shows as written.
            push(Tok::AmPm, 'a', 0, std::string{s_[i_], s_[i_ + 2]});
            sec_.twelveHour = true;
            i_ += 3;
        } else if (lc == 'b' && i_ + 1 < s_.size() && (s_[i_ + 1] == '1' || s_[i_ + 1] == '2')) {
            i_ += 2;  // calendar switch (Gregorian / Hijri); dates stay Gregorian here
            localeTag_ = true;
        } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's' || lc == 'e' || lc == 'b' ||
                   lc == 'g') {
            const int n = run(lc);
            // hhh and sss are refused by Excel. g (era) has no meaning in en-US:
            // without a locale tag it is a misspelt General.
            if ((n > 2 && (lc == 'h' || lc == 's')) || (lc == 'g' && !localeTag_))
                ok_ = false;
            push(Tok::Date, lc, n);
            i_ += static_cast<size_t>(n);
        } else {
            // Any other character becomes a literal one UTF-8 character at a time; control bytes
            // below 0x20 refuse the section.
            const size_t n = utf8Length(s_, i_);
            if (refusedCodePoint(utf8Decode(s_, i_, n)) || static_cast<unsigned char>(c) < 0x20)
                ok_ = false;
            lit(s_.substr(i_, n));
            i_ += n;
        }
    }

    std::string_view s_;
    size_t i_ = 0;
    bool ok_ = true;
    bool localeTag_ = false;
    Section sec_;
};

}  // namespace

// Eq and Ne compare the doubles exactly. None accepts every value, including NaN.
bool Condition::test(double v) const {
    switch (op) {
    case Lt: return v < bound;
    case Le: return v <= bound;
    case Gt: return v > bound;
    case Ge: return v >= bound;
    case Eq: return v == bound;
    case Ne: return v != bound;
    case None: return true;
    }
    return true;
}

Format parseFormat(std::string_view code) {
    Format f;
    if (code.empty())
        code = "General";
    // Split on ';' outside quotes, escapes and brackets.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // Quoted text and brackets are skipped to their closing mark, or to the end if it is
        // missing, so a ';' inside them does not split.
        if (c == '"') {
            const size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Skipping one byte is enough: UTF-8 continuation bytes are at least 0x80, so a ';'
            // can never hide among them.
            ++i;
        } else if (c == '[') {
            const size_t close = code.find(']', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == ';') {
            parts.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    // A trailing ';' leaves an empty last part, so "0;" yields two sections, the second empty.
    parts.push_back(code.substr(start, code.size() - std::min(start, code.size())));
    // Codes of more than four sections are refused whole.
    if (parts.size() > 4) {
        f.valid = false;
        return f;
    }
    for (std::string_view p : parts) {
        Section s;
        if (!SectionParser(p).parse(s)) {
            f.valid = false;
            return f;
        }
        s.kind = classify(s);
        if (s.kind == Kind::Date)
            prepareDate(s);
        else if (s.kind == Kind::Number || s.kind == Kind::Scientific || s.kind == Kind::Fraction)
            prepareNumber(s);
        f.hasCondition = f.hasCondition || s.cond.op != Condition::None;
        f.sections.push_back(std::move(s));
    }
    // The first Text section, or the fourth section whatever its kind, becomes the text section.
    // Other sections fill numberSections in order, at most three. For "0;-0;;@", sections 0 to 2
    // are number sections and 3 is the text section; for "@" alone, there is no number section.
    for (int i = 0; i < static_cast<int>(f.sections.size()); ++i) {
        const bool text = f.sections[i].kind == Kind::Text || i == 3;
        if (text && f.textSection < 0)
            f.textSection = i;
        else if (!text && f.numberSections.size() < 3)
            f.numberSections.push_back(i);
    }
    return f;
}

namespace {

// Workbooks use a handful of distinct codes for millions of cells, often the same code many
// times in a row. The cap keeps a file with endless distinct codes from growing memory; a
// code dropped from the cache lives on for as long as a caller holds it.
struct FormatCache {
    static constexpr size_t MaxEntries = 512;
    std::unordered_map<std::string, std::shared_ptr<const Format>> entries;
    std::string lastCode;
    std::shared_ptr<const Format> last;

    // The returned reference is to the member last, which the next find on this thread reassigns.
    const std::shared_ptr<const Format>& find(std::string_view code) {
        if (last && code == lastCode)
            return last;
        // lastCode is set before the lookup so the key is built from it. A code that fails to
        // parse is cached too, as a Format marked invalid, so it is not parsed again.
        lastCode.assign(code);
        auto it = entries.find(lastCode);
        if (it == entries.end()) {
            // The whole map is dropped at once, not one entry at a time; formats still held
            // through last or by callers stay alive.
            if (entries.size() >= MaxEntries)
                entries.clear();
            it = entries.emplace(lastCode, std::make_shared<const Format>(parseFormat(code))).first;
        }
        last = it->second;
        return last;
    }
};

FormatCache& threadCache() {
    // Each thread has its own cache, so lookups take no lock and a Format is never shared
    // mid-update.
    thread_local FormatCache cache;
    return cache;
}

}  // namespace

// The Format lives only while a shared_ptr holds it. After the next call on this thread, last may
// have been its only holder, so the reference must not be kept.
const Format& cachedFormat(std::string_view code) { return *threadCache().find(code); }

std::shared_ptr<const Format> sharedFormat(std::string_view code) { return threadCache().find(code); }

}  // namespace tonalith::numfmt::detail
