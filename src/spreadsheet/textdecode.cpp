#include "spreadsheet/textdecode.h"

#include "common/utf8.h"

namespace tonalith {

namespace {

// The length of the well-formed UTF-8 character at the start of bytes: 1 to 4; 0 when the bytes
// end before it is complete; -1 when no well-formed UTF-8 can start so. Second-byte bounds rule
// out overlong forms, surrogates and code points past U+10FFFF.
int CharacterLength(std::string_view bytes) {
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    if (b < 0x80)
        return 1;
    int length = 0;
    uint8_t lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            lower = 0xA0;
        else if (b == 0xED)
            upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            lower = 0x90;
        else if (b == 0xF4)
            upper = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<size_t>(i) >= bytes.size())
            return 0;
        const uint8_t next = static_cast<uint8_t>(bytes[i]);
        if (next < (i == 1 ? lower : 0x80) || next > (i == 1 ? upper : 0xBF))
            return -1;
    }
    return length;
}

// Walks bytes (after what was carried from the previous piece): each run of well-formed
// characters goes to take(run), each byte that starts no character to bad(). An incomplete
// character at the end is carried to the next piece.
template <typename Take, typename Bad>
void WalkUtf8(std::string& carry, std::string_view bytes, Take take, Bad bad) {
    std::string joined;
    if (!carry.empty()) {
        joined = carry;
        joined.append(bytes);
        carry.clear();
        bytes = joined;
    }
    size_t run = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const int length = CharacterLength(bytes.substr(i));
        if (length > 0) {
            i += length;
            continue;
        }
        if (i > run)
            take(bytes.substr(run, i - run));
        if (length == 0) {
            carry.assign(bytes.substr(i));
            return;
        }
        bad();
        run = ++i;
    }
    if (i > run)
        take(bytes.substr(run, i - run));
}

}  // namespace

void Utf8Validator::feed(std::string_view bytes) {
    WalkUtf8(
        m_carry, bytes,
        [this](std::string_view run) {
            for (const char c : run)
                m_characters += static_cast<uint8_t>(c) >= 0xC0 ? 1 : 0;  // the first byte of each
        },
        [this] { ++m_strays; });
}

size_t ByteOrderMark(std::string_view start, TextEncoding& encoding) {
    if (start.substr(0, 3) == "\xEF\xBB\xBF") {
        encoding = TextEncoding::Utf8;
        return 3;
    }
    if (start.substr(0, 2) == "\xFF\xFE") {
        encoding = TextEncoding::Utf16LE;
        return 2;
    }
    if (start.substr(0, 2) == "\xFE\xFF") {
        encoding = TextEncoding::Utf16BE;
        return 2;
    }
    encoding = TextEncoding::Utf8;
    return 0;
}

TextEncoding Utf16ByItsZeros(std::string_view start) {
    const size_t pairs = start.size() / 2;
    if (pairs < 2)
        return TextEncoding::Utf8;
    size_t firstZero = 0, secondZero = 0;
    for (size_t i = 0; i < pairs; ++i) {
        firstZero += start[2 * i] == '\0';
        secondZero += start[2 * i + 1] == '\0';
    }
    // Most pairs hold a character below 256, and the other byte of a pair is never zero but in
    // a stray NUL or two.
    if (secondZero * 2 >= pairs && firstZero * 20 <= secondZero)
        return TextEncoding::Utf16LE;
    if (firstZero * 2 >= pairs && secondZero * 20 <= firstZero)
        return TextEncoding::Utf16BE;
    return TextEncoding::Utf8;
}

namespace {
// Windows-1252 0x80 to 0x9F; the five codes it leaves undefined map to the C1 controls, as
// Windows itself converts them.
constexpr uint16_t Windows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

void TextDecoder::decode(std::string_view bytes, std::string& out) {
    switch (m_encoding) {
    case TextEncoding::Utf8:
        // A byte that starts no UTF-8 character becomes U+FFFD: the text stays UTF-8 throughout.
        WalkUtf8(
            m_carry, bytes, [&out](std::string_view run) { out.append(run); }, [&out] { AppendUtf8(out, 0xFFFD); });
        return;
    case TextEncoding::Windows1252:
        for (char c : bytes) {
            const uint8_t b = static_cast<uint8_t>(c);
            if (b < 0x80)
                out.push_back(c);
            else
                AppendUtf8(out, b < 0xA0 ? Windows1252High[b - 0x80] : b);
        }
        return;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: decodeUtf16(bytes, out); return;
    }
}

void TextDecoder::decodeUtf16(std::string_view bytes, std::string& out) {
    const bool little = m_encoding == TextEncoding::Utf16LE;
    auto unitAt = [&](uint8_t first, uint8_t second) -> uint32_t {
        return little ? (first | (second << 8)) : ((first << 8) | second);
    };
    auto take = [&](uint32_t unit) {
        if (m_highSurrogate) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
                m_highSurrogate = 0;
                return;
            }
            AppendUtf8(out, 0xFFFD);
            m_highSurrogate = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            m_highSurrogate = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            AppendUtf8(out, 0xFFFD);
        else
            AppendUtf8(out, unit);
    };
    size_t i = 0;
    if (!m_carry.empty() && !bytes.empty()) {
        take(unitAt(static_cast<uint8_t>(m_carry[0]), static_cast<uint8_t>(bytes[0])));
        m_carry.clear();
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2)
        take(unitAt(static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1])));
    if (i < bytes.size())
        m_carry.assign(1, bytes[i]);
}

void TextDecoder::finish(std::string& out) {
    if (m_highSurrogate || !m_carry.empty())
        AppendUtf8(out, 0xFFFD);
    m_highSurrogate = 0;
    m_carry.clear();
}

}  // namespace tonalith
