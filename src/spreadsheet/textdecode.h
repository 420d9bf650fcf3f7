#pragma once
// Turning the bytes of a delimited text file into UTF-8: UTF-8 with or without its byte-order
// mark, UTF-16 with one, and otherwise Windows-1252, the code page Excel assumes for such files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tonalith {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// Checks bytes piece by piece for well-formed UTF-8, counting its characters past ASCII and the
// bytes that are no part of one.
class Utf8Validator {
public:
    void feed(std::string_view bytes);
    // True when everything fed so far, taken as complete, is well-formed.
    bool valid() const { return m_strays == 0 && m_carry.empty(); }
    // Whether the text is UTF-8, perhaps with a few stray bytes: at least as many well-formed
    // characters past ASCII as stray bytes. Windows-1252 text with letters past ASCII almost
    // never holds a well-formed UTF-8 sequence, while UTF-8 damaged by a stray byte holds many.
    bool mostlyUtf8() const { return valid() || (m_characters > 0 && m_characters >= m_strays); }

private:
    std::string m_carry;  // the start of a character that the next piece completes
    uint64_t m_characters = 0;
    uint64_t m_strays = 0;
};

// The length of a byte-order mark at the start and the encoding it names; 0 and Utf8 when
// there is none.
size_t ByteOrderMark(std::string_view start, TextEncoding& encoding);

// UTF-16 without a byte-order mark, told by its zero bytes: text of Latin letters, digits and
// separators has a zero in every other byte (the second of each pair in little-endian, the
// first in big-endian) and none in the others. Utf8 (none of the two) otherwise.
TextEncoding Utf16ByItsZeros(std::string_view start);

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
