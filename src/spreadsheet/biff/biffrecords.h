#pragma once
// The record layer of a legacy Excel workbook stream: a cursor over its records, a reader
// for one record's bytes (optionally joined with the CONTINUE records that carry its overflow),
// and the string and number encodings the records use. Every read is checked against the
// bytes present and throws FormatError when a record is shorter than its contents claim.

#include <QStringDecoder>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::biff {

namespace RecordType {
inline constexpr uint16_t Bof = 0x0809;
inline constexpr uint16_t Eof = 0x000A;
inline constexpr uint16_t FilePass = 0x002F;
inline constexpr uint16_t Codepage = 0x0042;
inline constexpr uint16_t DateMode = 0x0022;
inline constexpr uint16_t Format = 0x041E;
inline constexpr uint16_t Xf = 0x00E0;
inline constexpr uint16_t Sst = 0x00FC;
inline constexpr uint16_t Continue = 0x003C;
inline constexpr uint16_t BoundSheet = 0x0085;
inline constexpr uint16_t WsBool = 0x0081;
inline constexpr uint16_t Dimensions = 0x0200;
inline constexpr uint16_t LabelSst = 0x00FD;
inline constexpr uint16_t Label = 0x0204;
inline constexpr uint16_t RString = 0x00D6;
inline constexpr uint16_t Rk = 0x027E;
inline constexpr uint16_t MulRk = 0x00BD;
inline constexpr uint16_t Number = 0x0203;
inline constexpr uint16_t Blank = 0x0201;
inline constexpr uint16_t MulBlank = 0x00BE;
inline constexpr uint16_t BoolErr = 0x0205;
inline constexpr uint16_t Formula = 0x0006;
inline constexpr uint16_t String = 0x0207;
}  // namespace RecordType

struct Record {
    uint16_t type = 0;
    std::string_view data;
};

// Walks the records of a workbook stream, starting at a byte offset.
class RecordCursor {
public:
    RecordCursor(std::string_view stream, size_t offset);
    // Moves to the next record; false at the end of the stream. A record that claims more bytes
    // than the stream holds throws FormatError.
    bool next(Record& record);
    // The record just read followed by the data of every CONTINUE record right after it.
    std::vector<std::string_view> withContinues(const Record& record);
    // Where the next record starts.
    size_t offset() const { return m_offset; }

private:
    bool peekType(uint16_t& type) const;
    std::string_view m_stream;
    size_t m_offset;
};

// Reads little-endian values from one or more segments as one run of bytes. The only reads
// that treat a segment boundary specially are the characters of a BIFF8 string: when they run
// on into the next segment, that segment starts with a fresh option byte giving their width.
class ByteReader {
public:
    explicit ByteReader(std::string_view data);
    explicit ByteReader(std::vector<std::string_view> segments);

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    double f64();
    void skip(uint64_t count);
    // Bytes left in all segments.
    uint64_t remaining() const;

    // `count` BIFF8 characters, one byte each (the low byte of UTF-16) or two bytes each.
    void chars(std::u16string& out, uint32_t count, bool wide);
    // `count` single-byte characters as they stand.
    std::string_view bytes(uint32_t count);

private:
    bool nextSegment();
    std::vector<std::string_view> m_segments;
    size_t m_segment = 0;
    size_t m_pos = 0;
    uint64_t m_total = 0;   // bytes in all segments
    uint64_t m_before = 0;  // bytes in the segments before the current one
};

// A BIFF8 string: a character count of `countBytes` (1 or 2) bytes, an option byte, the counts
// of its rich-text runs and phonetic data when present, the characters, then those runs and
// that data (skipped when `skipTail`). Returns UTF-8.
std::string ReadUnicodeString(ByteReader& in, int countBytes, bool skipTail = false);

// Decodes the single-byte text of Excel 5 and 95 workbooks in the code page they name.
class Codepage {
public:
    Codepage();
    void set(uint16_t codepage);
    std::string toUtf8(std::string_view bytes);

private:
    QStringDecoder m_decoder;
};

// A BIFF5 string: a character count of `countBytes` (1 or 2) bytes, then the characters.
std::string ReadByteString(ByteReader& in, int countBytes, Codepage& codepage);

std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace tonalith::biff
