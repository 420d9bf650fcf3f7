/*
 * Implements the record layer of a workbook stream. RecordCursor reads each 4-byte header (type,
 * length) and hands out the data as a view into the stream. withContinues gathers any CONTINUE
 * records that follow into a segment list, and ByteReader reads little-endian values across those
 * segments as one run of bytes. The string readers turn BIFF8 UTF-16 characters and BIFF5
 * code-page bytes into UTF-8. A read past the bytes present goes to Damaged rather than returning
 * short data.
 */
#include "spreadsheet/biff/biffrecords.h"

#include "common/utf8.h"
#include "spreadsheet/biff/biffcompound.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tonalith::biff {
namespace {

// Each byte is widened through unsigned char first, so a high byte such as 0x80 cannot
// sign-extend. For example, bytes 0x09 0x08 give 0x0809, the BOF type.
uint16_t le16(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

// The character set names for the code pages Excel records; unknown ones read as Windows-1252.
const char* codepageName(uint16_t codepage) {
    switch (codepage) {
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 437: return "IBM437";
    case 737: return "IBM737";
    case 775: return "IBM775";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 855: return "IBM855";
    case 857: return "IBM857";
    case 860: return "IBM860";
    case 861: return "IBM861";
    case 862: return "IBM862";
    case 863: return "IBM863";
    case 864: return "IBM864";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 869: return "IBM869";
    case 10000:
    case 32768: return "macintosh";
    default: return "windows-1252";  // 1252, 32769, 367 (ASCII) and anything unknown
    }
}

}  // namespace

RecordCursor::RecordCursor(std::string_view stream, size_t offset) : m_stream(stream), m_offset(offset) {}

bool RecordCursor::next(Record& record) {
    // Fewer than four bytes left cannot hold a record header: the stream's padding.
    if (m_offset >= m_stream.size() || m_stream.size() - m_offset < 4)
        return false;
    const char* header = m_stream.data() + m_offset;
    const uint16_t type = le16(header);
    const uint16_t length = le16(header + 2);
    if (m_stream.size() - m_offset - 4 < length)
        Damaged("a record runs past the end of the workbook stream");
    record.type = type;
    // The record's data is a view into m_stream, so it is only usable while the stream's storage
    // lives.
    record.data = m_stream.substr(m_offset + 4, length);
    m_offset += 4 + length;
    return true;
}

bool RecordCursor::peekType(uint16_t& type) const {
    if (m_offset >= m_stream.size() || m_stream.size() - m_offset < 4)
        return false;
    type = le16(m_stream.data() + m_offset);
    return true;
}

std::vector<std::string_view> RecordCursor::withContinues(const Record& record) {
    std::vector<std::string_view> segments{record.data};
    uint16_t type = 0;
    Record more;
    // Peeking first leaves a following non-CONTINUE record unread for the caller's next call to
    // next().
    while (peekType(type) && type == RecordType::Continue && next(more))
        segments.push_back(more.data);
    return segments;
}

ByteReader::ByteReader(std::string_view data) : m_segments{data}, m_total(data.size()) {}

ByteReader::ByteReader(std::vector<std::string_view> segments) : m_segments(std::move(segments)) {
    // An empty list gets one empty segment, so m_segments[m_segment] is always a valid index. Any
    // read from it then reaches Damaged.
    if (m_segments.empty())
        m_segments.emplace_back();
    for (std::string_view segment : m_segments)
        m_total += segment.size();
}

bool ByteReader::nextSegment() {
    if (m_segment + 1 >= m_segments.size())
        return false;
    // m_before grows by each finished segment's size, which keeps remaining() in step without
    // rescanning.
    m_before += m_segments[m_segment].size();
    ++m_segment;
    m_pos = 0;
    return true;
}

uint8_t ByteReader::u8() {
    // The loop also passes over empty segments rather than failing on the first one.
    while (m_pos >= m_segments[m_segment].size())
        if (!nextSegment())
            Damaged("a record is shorter than its contents");
    return static_cast<uint8_t>(m_segments[m_segment][m_pos++]);
}

uint16_t ByteReader::u16() {
    if (m_segments[m_segment].size() - m_pos >= 2) {  // the usual case: no boundary to cross
        m_pos += 2;
        return le16(m_segments[m_segment].data() + m_pos - 2);
    }
    // A value split across a boundary is built one byte at a time, low byte first.
    const uint16_t low = u8();
    return static_cast<uint16_t>(low | u8() << 8);
}

uint32_t ByteReader::u32() {
    const uint32_t low = u16();
    return low | static_cast<uint32_t>(u16()) << 16;
}

double ByteReader::f64() {
    const uint64_t low = u32();
    const uint64_t bits = low | static_cast<uint64_t>(u32()) << 32;
    return std::bit_cast<double>(bits);
}

void ByteReader::skip(uint64_t count) {
    while (count > 0) {
        const size_t left = m_segments[m_segment].size() - m_pos;
        const size_t step = static_cast<size_t>(std::min<uint64_t>(count, left));
        m_pos += step;
        count -= step;
        // Landing exactly on a segment's end leaves count at zero, so skipping up to the very last
        // byte does not fail.
        if (count > 0 && !nextSegment())
            Damaged("a record is shorter than its contents");
    }
}

// Kept in step as the reader moves, so that asking costs nothing however many segments there are.
uint64_t ByteReader::remaining() const { return m_total - m_before - m_pos; }

void ByteReader::chars(std::u16string& out, uint32_t count, bool wide) {
    while (count > 0) {
        std::string_view segment = m_segments[m_segment];
        if (m_pos >= segment.size()) {
            if (!nextSegment() || m_segments[m_segment].empty())
                Damaged("a text runs past the end of its record");
            // In the next segment, bit 0 of its first byte gives the width of the remaining
            // characters. m_pos = 1 steps past that option byte.
            wide = (static_cast<uint8_t>(m_segments[m_segment][0]) & 0x01) != 0;
            m_pos = 1;
            continue;
        }
        const size_t width = wide ? 2 : 1;
        const size_t fit = std::min<size_t>(count, (segment.size() - m_pos) / width);
        // The fit is zero when a wide character has only one byte left in the segment.
        if (fit == 0)
            Damaged("a character is split between two records");
        const char* p = segment.data() + m_pos;
        if (wide) {
            for (size_t i = 0; i < fit; ++i)
                out.push_back(static_cast<char16_t>(le16(p + 2 * i)));
        } else {
            for (size_t i = 0; i < fit; ++i)
                out.push_back(static_cast<unsigned char>(p[i]));
        }
        m_pos += fit * width;
        count -= static_cast<uint32_t>(fit);
    }
}

std::string_view ByteReader::bytes(uint32_t count) {
    // Unlike chars, this never crosses into the next segment; the count must fit in the current
    // one.
    std::string_view segment = m_segments[m_segment];
    if (segment.size() - m_pos < count)
        Damaged("a text runs past the end of its record");
    m_pos += count;
    return segment.substr(m_pos - count, count);
}

std::string ReadUnicodeString(ByteReader& in, int countBytes, bool skipTail) {
    // For example, with count 3 and options 0x01, six character bytes follow. Bit 0x08 adds a
    // 2-byte run count and bit 0x04 adds a 4-byte phonetic size, in that order, before the
    // characters.
    const uint32_t count = countBytes == 1 ? in.u8() : in.u16();
    const uint8_t options = in.u8();
    const uint32_t runs = (options & 0x08) ? in.u16() : 0;
    const uint32_t phonetic = (options & 0x04) ? in.u32() : 0;
    std::u16string text;
    text.reserve(count);
    in.chars(text, count, (options & 0x01) != 0);
    if (skipTail) {
        // Rich-text runs and phonetic data never change what the cell shows.
        in.skip(4ull * runs);
        in.skip(phonetic);
    }
    return Utf16ToUtf8(text);
}

Codepage::Codepage() : m_decoder(codepageName(1252)) {}

void Codepage::set(uint16_t codepage) {
    QStringDecoder decoder(codepageName(codepage));
    // A code page the decoder does not know falls back to Windows-1252, like unknown numbers in
    // codepageName.
    m_decoder = decoder.isValid() ? std::move(decoder) : QStringDecoder(codepageName(1252));
}

std::string Codepage::toUtf8(std::string_view bytes) {
    // Bytes below 0x80 are ASCII in every supported code page, so they are copied without
    // decoding.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    // Resetting first keeps a partial multibyte sequence from an earlier call from joining this
    // text.
    m_decoder.resetState();
    const QString text = m_decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toStdString();
}

std::string ReadByteString(ByteReader& in, int countBytes, Codepage& codepage) {
    const uint32_t count = countBytes == 1 ? in.u8() : in.u16();
    return codepage.toUtf8(in.bytes(count));
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Each UTF-16 unit yields at least one UTF-8 byte, so the input length is a lower bound for
    // the output.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips
            // the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // half of a pair
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace tonalith::biff
