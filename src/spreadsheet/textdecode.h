#pragma once
// Turning the bytes of a delimited text file into UTF-8: UTF-8 with or without its byte-order
// mark, UTF-16 with one, and otherwise Windows-1252, the code page Excel assumes for such files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tonalith {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// Checks bytes piece by piece for well-formed UTF-8.
class Utf8Validator {
public:
    void feed(std::string_view bytes);
    // True when everything fed so far, taken as complete, is well-formed.
    bool valid() const { return m_valid && m_pending == 0; }
    // True once a byte has been found that no well-formed UTF-8 can hold.
    bool broken() const { return !m_valid; }

private:
    bool m_valid = true;
    int m_pending = 0;       // continuation bytes still expected
    uint8_t m_lower = 0x80;  // bounds of the next continuation byte
    uint8_t m_upper = 0xBF;
};

// The length of a byte-order mark at the start and the encoding it names; 0 and Utf8 when
// there is none.
size_t ByteOrderMark(std::string_view start, TextEncoding& encoding);

// Decodes piece by piece; a character split between pieces is completed by the next one.
class TextDecoder {
public:
    explicit TextDecoder(TextEncoding encoding) : m_encoding(encoding) {}
    void decode(std::string_view bytes, std::string& out);
    // Whatever is left of an incomplete character at the end of the text.
    void finish(std::string& out);

private:
    void decodeUtf16(std::string_view bytes, std::string& out);

    TextEncoding m_encoding;
    std::string m_carry;  // bytes of an incomplete unit
    uint32_t m_highSurrogate = 0;
};

}  // namespace tonalith
