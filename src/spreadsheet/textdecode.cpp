#include "spreadsheet/textdecode.h"

#include "common/utf8.h"

namespace tonalith {

void Utf8Validator::feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size() && m_valid; ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (m_pending > 0) {
            if (b < m_lower || b > m_upper) {
                m_valid = false;
                return;
            }
            --m_pending;
            m_lower = 0x80;
            m_upper = 0xBF;
            continue;
        }
        if (b < 0x80)
            continue;
        // Second-byte bounds rule out overlong forms, surrogates and code points past U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_pending = 2;
            if (b == 0xE0)
                m_lower = 0xA0;
            else if (b == 0xED)
                m_upper = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_pending = 3;
            if (b == 0xF0)
                m_lower = 0x90;
            else if (b == 0xF4)
                m_upper = 0x8F;
        } else {
            m_valid = false;
        }
    }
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
    case TextEncoding::Utf8: out.append(bytes); return;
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
