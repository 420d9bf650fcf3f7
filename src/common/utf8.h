#pragma once
// UTF-8, one character at a time: the readers, the XML scanner and the speech-text cleaner all
// turn code points into bytes and check multi-byte sequences the same way.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tonalith {

// Writes code (at most U+10FFFF) as one to four bytes at out; returns the end.
inline char* EncodeUtf8(char32_t code, char* out) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
        return out;
    }
    if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

inline void AppendUtf8(std::string& out, char32_t code) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(code, bytes));
}

// Decodes the multi-byte sequence at p (lead byte 0x80 or above, p < end) into code. Returns
// its length; 0 when the bytes are not well-formed UTF-8 (a stray continuation byte, an
// overlong form, a surrogate, past U+10FFFF); -1 when end cuts off a sequence whose bytes are
// well-formed so far.
inline int DecodeUtf8(const char* p, const char* end, char32_t& code) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = bytes[0];
    int length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    const ptrdiff_t available = end - p;
    for (int i = 1; i < length; ++i) {
        if (i >= available)
            return -1;
        const unsigned char next = bytes[i];
        if (i == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

}  // namespace tonalith
