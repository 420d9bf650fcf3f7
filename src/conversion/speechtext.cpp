// Cleaning text for speech, on UTF-8 bytes: one table look-up per ASCII byte, and a small
// decoder for the multi-byte characters, which are rare in spreadsheet text. Windows-1252 is
// the single-byte code page whose characters are classified: those outside the kept set
// (digits, ASCII letters, space . , ? ! ;) become one space each, the rest pass unchanged.
#include "conversion/speechtext.h"
#include "common/utf8.h"

#include <QChar>

#include <array>
#include <cstdint>

namespace tonalith {
namespace {

// Marks a byte that the table cannot answer alone: a multi-byte lead or continuation byte,
// or the "&" that may start the reference to remove.
constexpr uint8_t Special = 0;

constexpr bool Kept(unsigned c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '.' ||
           c == ',' || c == '?' || c == '!' || c == ';';
}

// What each ASCII byte becomes; Special for the bytes that need a closer look.
constexpr std::array<uint8_t, 256> MakeTable(bool lower, bool ampersandSpecial) {
    std::array<uint8_t, 256> table{};
    for (unsigned c = 0; c < 128; ++c) {
        unsigned out = Kept(c) ? c : ' ';
        if (lower && c >= 'A' && c <= 'Z')
            out = c + ('a' - 'A');
        table[c] = static_cast<uint8_t>(out);
    }
    for (unsigned c = 128; c < 256; ++c)
        table[c] = Special;
    if (ampersandSpecial)
        table['&'] = Special;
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

// The one pass over a line. out is resized to fit; returns the number of characters written.
size_t CleanInto(std::string_view in, std::string& out, const std::array<uint8_t, 256>& table, bool prepare) {
    // Lower-casing may turn a two-byte character into a three-byte one, never worse.
    out.resize(in.size() + in.size() / 2 + 4);
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    const auto* end = p + in.size();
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
        char32_t code = 0;
        const int length = DecodeUtf8(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end), code);
        ++characters;
        if (length <= 0) {  // a stray byte stands for one character of no use to speech
            *o++ = ' ';
            ++p;
            continue;
        }
        p += length;
        if (prepare)
            code = QChar::toLower(code);
        if (code < 0x80)
            *o++ = static_cast<char>(CleanTable[code]);  // e.g. the Kelvin sign lower-cases to k
        else if (HasWindows1252Code(code))
            *o++ = ' ';
        else
            o = EncodeUtf8(code, o);
    }
    out.resize(static_cast<size_t>(o - start));
    return characters;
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

size_t PrepareSpeechLine(std::string_view utf8, std::string& out) { return CleanInto(utf8, out, PrepareTable, true); }

}  // namespace tonalith
