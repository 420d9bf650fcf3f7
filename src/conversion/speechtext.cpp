// Cleaning text for speech, on UTF-8 bytes: one table look-up per ASCII byte, and a small
// decoder for the multi-byte characters, which are rare in spreadsheet text. Windows-1252 is
// the single-byte code page whose characters are classified: those outside the kept set
// (digits, letters, space . , ? ! ;) become one space each, the rest pass unchanged. The signs
// of an amount (minus, currency, percent, an accounting bracket) count only next to a number:
// for them the cleaner looks at the characters around, which costs little as they are rare.
#include "conversion/speechtext.h"
#include "common/utf8.h"

#include <QChar>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tonalith {
namespace {

// Marks a byte that the table cannot answer alone: a multi-byte lead or continuation byte, a
// sign that counts only next to a number, the "&" that may start the reference to remove, or a
// colon, which may end a clause.
constexpr uint8_t Special = 0;

constexpr bool Kept(unsigned c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '.' ||
           c == ',' || c == '?' || c == '!' || c == ';';
}

// What each ASCII byte becomes; Special for the bytes that need a closer look.
constexpr std::array<uint8_t, 256> MakeTable(bool lower, bool preparing) {
    std::array<uint8_t, 256> table{};
    for (unsigned c = 0; c < 128; ++c) {
        // Preparing a line keeps the tabs between its cells for JoinCells.
        unsigned out = Kept(c) || (lower && c == '\t') ? c : ' ';
        if (lower && c >= 'A' && c <= 'Z')
            out = c + ('a' - 'A');
        table[c] = static_cast<uint8_t>(out);
    }
    for (unsigned c = 128; c < 256; ++c)
        table[c] = Special;
    for (const unsigned char c : {'-', '(', '%', '$'})
        table[c] = Special;
    if (preparing) {
        table['&'] = Special;
        table[':'] = Special;
    }
    return table;
}

constexpr auto CleanTable = MakeTable(false, false);
constexpr auto PrepareTable = MakeTable(true, true);

constexpr std::string_view NbspReference = "&#xa0;";

// Whether a code point above 127 has a code in Windows-1252: the Latin-1 block from 160 up,
// the 27 printable characters of 128 to 159, and the five codes there that Windows passes
// through unchanged.
bool HasWindows1252Code(char32_t c) {
    if (c >= 0xA0 && c <= 0xFF)
        return true;
    switch (c) {
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
    case 0x20AC:
    case 0x201A:
    case 0x0192:
    case 0x201E:
    case 0x2026:
    case 0x2020:
    case 0x2021:
    case 0x02C6:
    case 0x2030:
    case 0x0160:
    case 0x2039:
    case 0x0152:
    case 0x017D:
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x2022:
    case 0x2013:
    case 0x2014:
    case 0x02DC:
    case 0x2122:
    case 0x0161:
    case 0x203A:
    case 0x0153:
    case 0x017E:
    case 0x0178: return true;
    default: return false;
    }
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsSpace(char32_t c) { return c == ' ' || c == 0xA0; }
bool IsCurrency(char32_t c) { return c == '$' || c == 0xA2 || c == 0xA3 || c == 0xA5 || c == 0x20AC; }

// The letters among the code page's characters: accented and other Latin letters, the ordinal
// indicators and the micro sign; not the modifier accents, nor the signs of times and division.
bool IsLetter(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other: return true;
    default: return false;
    }
}

// The character at p, moving p past it: 0 at the end, U+FFFD for a byte that is not UTF-8.
char32_t Next(const uint8_t*& p, const uint8_t* end) {
    if (p >= end)
        return 0;
    if (*p < 0x80)
        return *p++;
    char32_t code = 0;
    const int length = DecodeUtf8(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end), code);
    p += length > 0 ? length : 1;
    return length > 0 ? code : 0xFFFD;
}

// The character that ends just before p, moving p back to its start: 0 at the beginning.
char32_t Previous(const uint8_t* begin, const uint8_t*& p) {
    if (p <= begin)
        return 0;
    const uint8_t* start = p - 1;
    while (start > begin && p - start < 4 && (*start & 0xC0) == 0x80)
        --start;
    const uint8_t* after = start;
    const char32_t code = Next(after, p);
    if (after != p) {  // not one whole character: the last byte is a stray one
        --p;
        return 0xFFFD;
    }
    p = start;
    return code;
}

// A number starts at p: a digit, or a decimal point and a digit.
bool NumberAt(const uint8_t* p, const uint8_t* end) {
    char32_t c = Next(p, end);
    if (c == '.')
        c = Next(p, end);
    return IsDigit(c);
}

// A number ends just before p, or before the one space before p ("12 %").
bool NumberBefore(const uint8_t* begin, const uint8_t* p) {
    char32_t c = Previous(begin, p);
    if (IsSpace(c))
        c = Previous(begin, p);
    return IsDigit(c);
}

// The hyphen at p is a minus sign: it begins a number ("-500", "-.5", "-$12") and does not join
// one to a word or a number before it ("well-known" and "2024-03-05" hold hyphens).
bool IsMinusSign(const uint8_t* begin, const uint8_t* p, const uint8_t* end) {
    const uint8_t* back = p;
    const char32_t previous = Previous(begin, back);
    if (previous == '.' || previous == ',' || previous == '_' || (previous && QChar::isLetterOrNumber(previous)))
        return false;
    const uint8_t* next = p + 1;
    const uint8_t* afterSymbol = next;
    if (IsCurrency(Next(afterSymbol, end)))
        next = afterSymbol;
    return NumberAt(next, end);
}

// The currency sign between p and after stands next to a number: "$12", "$-12", "12 $".
bool IsAmountCurrency(const uint8_t* begin, const uint8_t* p, const uint8_t* after, const uint8_t* end) {
    if (NumberBefore(begin, p) || NumberAt(after, end))
        return true;
    const char32_t c = Next(after, end);
    return (c == '-' || IsSpace(c)) && NumberAt(after, end);
}

// The bracket at p opens an amount in the accounting form of a negative one: a cell (between
// tabs) that holds only "(1,234.00)", "($12)" or "(5%)", maybe with spaces around. Brackets
// inside text ("apples (12)") are no sign.
bool OpensNegativeAmount(const uint8_t* begin, const uint8_t* p, const uint8_t* end) {
    const auto cellEdge = [](char32_t c) { return c == 0 || c == '\t' || c == '\r' || c == '\n'; };
    const uint8_t* q = p;
    char32_t c;
    do {
        c = Previous(begin, q);
    } while (IsSpace(c));
    if (!cellEdge(c))
        return false;
    q = p + 1;
    const uint8_t* next = q;
    if (IsCurrency(Next(next, end)))
        q = next;
    if (!NumberAt(q, end))
        return false;
    while (q < end && (IsDigit(*q) || *q == '.' || *q == ','))
        ++q;
    next = q;
    c = Next(next, end);
    if (IsSpace(c)) {
        c = Next(next, end);
        if (!IsCurrency(c))
            c = 0;
    }
    if (IsCurrency(c) || c == '%')
        q = next;
    if (Next(q, end) != ')')
        return false;
    do {
        c = Next(q, end);
    } while (IsSpace(c));
    return cellEdge(c);
}

// The one pass over a line. out is resized to fit; returns the number of characters written.
size_t CleanInto(std::string_view in, std::string& out, const std::array<uint8_t, 256>& table, bool prepare) {
    // Lower-casing may turn a two-byte character into a three-byte one, never worse.
    out.resize(in.size() + in.size() / 2 + 4);
    const auto* const begin = reinterpret_cast<const uint8_t*>(in.data());
    const auto* const end = begin + in.size();
    const auto* p = begin;
    char* const start = out.data();
    char* o = start;
    size_t characters = 0;
    while (p < end) {
        const uint8_t mapped = table[*p];
        if (mapped != Special) {
            *o++ = static_cast<char>(mapped);
            ++p;
            ++characters;
            continue;
        }
        if (*p == '&') {  // only when preparing
            if (static_cast<size_t>(end - p) >= NbspReference.size() &&
                std::string_view(reinterpret_cast<const char*>(p), NbspReference.size()) == NbspReference) {
                p += NbspReference.size();
                continue;
            }
            *o++ = ' ';
            ++p;
            ++characters;
            continue;
        }
        if (*p < 0x80) {  // a sign, kept only as part of an amount
            char sign = static_cast<char>(*p);
            bool kept = false;
            switch (*p) {
            case '-': kept = IsMinusSign(begin, p, end); break;
            case '%': kept = NumberBefore(begin, p); break;
            case '$': kept = IsAmountCurrency(begin, p, p + 1, end); break;
            case '(':
                kept = OpensNegativeAmount(begin, p, end);
                sign = '-';
                break;
            case ':':
                // A colon inside a cell that ends a word ("Rent: Amount, 1,200") is a pause every
                // voice hears as a comma; one between digits ("14:05") is not, and one that ends
                // its cell has the cell's own pause.
                kept = p > begin && p[-1] != ' ' && p[-1] != '\t' && p + 1 < end && p[1] == ' ';
                sign = ',';
                break;
            default: break;
            }
            *o++ = kept ? sign : ' ';
            ++p;
            ++characters;
            continue;
        }
        char32_t code = 0;
        const int length = DecodeUtf8(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end), code);
        ++characters;
        if (length <= 0) {  // a stray byte stands for one character of no use to speech
            *o++ = ' ';
            ++p;
            continue;
        }
        const uint8_t* const at = p;
        p += length;
        if (prepare)
            code = QChar::toLower(code);
        if (code < 0x80) {  // e.g. the Kelvin sign lower-cases to k
            const uint8_t cleaned = CleanTable[code];
            *o++ = cleaned == Special ? ' ' : static_cast<char>(cleaned);
        } else if (code < 0xA0 || (HasWindows1252Code(code) && !IsLetter(code) &&
                                   !(IsCurrency(code) && IsAmountCurrency(begin, at, p, end)))) {
            // Control characters (C1 ones included, which have no code in the code page) are
            // no part of what is said.
            *o++ = ' ';
        } else {
            o = EncodeUtf8(code, o);
        }
    }
    out.resize(static_cast<size_t>(o - start));
    return characters;
}

// The cells of a cleaned line joined by one CellBoundary: every run of tabs, with the spaces
// around it, between two cells that still hold something to say. A cell that became blank makes no
// boundary of its own, and nothing is said before the first cell or after the last. Returns how
// many characters longer the line became (negative when shorter).
std::ptrdiff_t JoinCells(std::string& line) {
    if (line.find('\t') == std::string::npos)
        return 0;
    const std::ptrdiff_t before = static_cast<std::ptrdiff_t>(line.size());
    std::string joined;
    joined.reserve(line.size() + line.size() / 2);
    size_t start = 0;
    bool pending = false;  // a boundary seen since the last cell with something to say
    for (;;) {
        const size_t tab = line.find('\t', start);
        const std::string_view cell = std::string_view(line).substr(start, tab - start);
        const size_t first = cell.find_first_not_of(' ');
        if (first != std::string_view::npos) {
            if (pending) {
                while (!joined.empty() && joined.back() == ' ')
                    joined.pop_back();
                joined += CellBoundary;
                joined += cell.substr(first);
            } else {
                joined += cell;
            }
            pending = false;
        }
        if (tab == std::string::npos)
            break;
        pending = pending || !joined.empty();
        start = tab + 1;
    }
    line = std::move(joined);
    // Only ASCII characters were added or removed.
    return static_cast<std::ptrdiff_t>(line.size()) - before;
}

}  // namespace

std::string CleanSpeechText(std::string_view utf8) {
    std::string out;
    CleanInto(utf8, out, CleanTable, false);
    return out;
}

QString CleanSpeechText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string cleaned = CleanSpeechText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    return QString::fromUtf8(cleaned.data(), static_cast<qsizetype>(cleaned.size()));
}

size_t PrepareSpeechLine(std::string_view utf8, std::string& out) {
    const size_t characters = CleanInto(utf8, out, PrepareTable, true);
    return static_cast<size_t>(static_cast<std::ptrdiff_t>(characters) + JoinCells(out));
}

}  // namespace tonalith
