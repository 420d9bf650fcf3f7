/*
 * Cuts each binary workbook part into records and reads the fields of one record. ReadRecords
 * feeds the bytes that Package::read delivers, in pieces of any size, into a RecordStream. The
 * stream steps over unwanted records by count and hands each wanted record to the handler, either
 * in place or after gathering it in m_body. finish must follow the last piece so that a part
 * ending mid-record throws. Inside a handler, RecordReader reads little-endian fields and throws
 * through Damaged on any read past the record's end.
 */
#include "spreadsheet/xlsb/xlsbrecords.h"

#include "common/utf8.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

#include <bit>
#include <cstring>

namespace tonalith::xlsb {

void Damaged(const PartPlace& place, const QString& what) {
    throw DamagedWorkbook(place.path, QStringLiteral("%1 in %2").arg(what, QString::fromStdString(place.part)));
}

RecordStream::RecordStream(const PartPlace& place, std::function<bool(uint16_t)> wanted, RecordHandler handler)
    : m_place(place), m_wanted(std::move(wanted)), m_handler(std::move(handler)) {}

// The type takes one or two bytes and the length one to four; 0 means the bytes ran out first. For
// example, 0x83 0x01 gives type 3 | (1 << 7) = 131, and a length of 0x81 0x01 gives 1 | (1 << 7) =
// 129.
size_t RecordStream::header(const unsigned char* bytes, size_t size, uint16_t& type, uint32_t& length) const {
    size_t at = 0;
    if (size < 1)
        return 0;
    type = bytes[at] & 0x7F;
    if (bytes[at++] & 0x80) {
        if (at >= size)
            return 0;
        type |= static_cast<uint16_t>((bytes[at++] & 0x7F) << 7);
    }
    length = 0;
    for (int group = 0;; ++group) {
        if (at >= size)
            return 0;
        const unsigned char byte = bytes[at++];
        length |= static_cast<uint32_t>(byte & 0x7F) << (7 * group);
        if (!(byte & 0x80))
            break;
        // A fourth length byte that still sets its high bit would start a fifth group, so lengths
        // stay within 28 bits.
        if (group == 3)
            Damaged(m_place, QStringLiteral("a record length runs past four bytes"));
    }
    return at;
}

// An unwanted record's length is only counted down, so it is never checked against MaxRecordBytes.
void RecordStream::begin(uint16_t type, uint32_t length) {
    if (!m_wanted(type)) {
        m_skip = length;
        return;
    }
    if (length > MaxRecordBytes)
        Damaged(m_place, QStringLiteral("a record of type %1 is %2 bytes long").arg(type).arg(length));
    m_type = type;
    m_need = length;
    m_body.clear();
    m_inBody = true;
}

void RecordStream::feed(const char* data, size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    while (size > 0) {
        // The order matters: an unfinished skip or body claims the bytes before a new header is
        // looked for.
        if (m_skip > 0) {
            const size_t step = static_cast<size_t>(std::min<uint64_t>(m_skip, size));
            m_skip -= step;
            bytes += step;
            size -= step;
            continue;
        }
        if (m_inBody) {
            const size_t step = std::min<size_t>(m_need, size);
            m_body.append(reinterpret_cast<const char*>(bytes), step);
            m_need -= static_cast<uint32_t>(step);
            bytes += step;
            size -= step;
            if (m_need == 0) {
                m_inBody = false;
                m_handler(m_type, m_body);
            }
            continue;
        }
        uint16_t type = 0;
        uint32_t length = 0;
        if (m_head.empty()) {
            // The usual case: header and data lie in this piece, and the record is handed over
            // where it stands.
            const size_t used = header(bytes, size, type, length);
            // The whole record lies in this piece, so the handler gets a view into the caller's
            // buffer with no copy; a zero length always takes this path.
            if (used > 0 && size - used >= length) {
                if (m_wanted(type)) {
                    if (length > MaxRecordBytes)
                        Damaged(m_place, QStringLiteral("a record of type %1 is %2 bytes long").arg(type).arg(length));
                    m_handler(type, std::string_view(reinterpret_cast<const char*>(bytes) + used, length));
                }
                bytes += used + length;
                size -= used + length;
                continue;
            }
            // The header is complete but the data runs past the piece, so the data is gathered
            // across later pieces.
            if (used > 0) {
                bytes += used;
                size -= used;
                begin(type, length);
                continue;
            }
        }
        // A header split between pieces: at most six bytes, gathered one at a time.
        m_head.push_back(static_cast<char>(*bytes++));
        --size;
        const size_t used = header(reinterpret_cast<const unsigned char*>(m_head.data()), m_head.size(), type, length);
        if (used > 0) {
            m_head.clear();
            begin(type, length);
            // A zero-length wanted record whose header ends the piece is handed over here;
            // otherwise it would stay open and finish would reject it.
            if (m_inBody && m_need == 0) {
                m_inBody = false;
                m_handler(m_type, m_body);
            }
        }
    }
}

// Leftover header bytes, a body still waiting for data, or a pending skip each mean the part was
// cut inside a record.
void RecordStream::finish() {
    if (!m_head.empty() || m_inBody || m_skip > 0)
        Damaged(m_place, QStringLiteral("the part ends inside a record"));
}

void ReadRecords(Package& package, const std::string& part, const std::function<bool(uint16_t)>& wanted,
                 const RecordHandler& handler) {
    // The stream keeps only a reference to place, so place must outlive it.
    const PartPlace place{package.path(), part};
    RecordStream stream(place, wanted, handler);
    package.read(part, [&](const char* data, size_t size) { stream.feed(data, size); });
    stream.finish();
}

std::string_view RecordReader::take(size_t count) {
    if (count > remaining())
        Damaged(m_place, QStringLiteral("a record of type %1 ends too early").arg(m_type));
    const std::string_view piece = m_data.substr(m_at, count);
    m_at += count;
    return piece;
}

uint8_t RecordReader::u8() { return static_cast<uint8_t>(take(1)[0]); }

uint16_t RecordReader::u16() {
    const auto* b = reinterpret_cast<const unsigned char*>(take(2).data());
    // The low byte comes first, so 0x34 0x12 reads as 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t RecordReader::u32() {
    const auto* b = reinterpret_cast<const unsigned char*>(take(4).data());
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

double RecordReader::f64() {
    const auto* b = reinterpret_cast<const unsigned char*>(take(8).data());
    uint64_t bits = 0;
    // The loop runs from the last byte down, so b[0] lands in the lowest bits before the bits are
    // reinterpreted as an IEEE double.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    return std::bit_cast<double>(bits);
}

void RecordReader::skip(size_t count) { take(count); }

std::string WideText(std::string_view units) {
    // A trailing odd byte is ignored.
    const size_t count = units.size() / 2;
    std::string text;
    text.reserve(std::min<size_t>(count, limits::MaxCellTextBytes));
    const auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                     (static_cast<unsigned char>(units[2 * i + 1]) << 8));
    };
    // One code point needs at most four UTF-8 bytes, so the loop stops while there is still room,
    // and the text never passes MaxCellTextBytes.
    for (size_t i = 0; i < count && text.size() + 4 <= limits::MaxCellTextBytes; ++i) {
        char32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(text, code);
    }
    return text;
}

std::optional<std::string> RecordReader::nullableWideString() {
    const uint32_t count = u32();
    if (count == 0xFFFFFFFFu)
        return std::nullopt;
    // Comparing the count with half the remaining bytes leaves count * 2 out of the check.
    if (count > remaining() / 2)
        Damaged(m_place, QStringLiteral("a string in a record of type %1 runs past its end").arg(m_type));
    return WideText(take(size_t{count} * 2));
}

std::string_view RecordReader::rest() { return take(remaining()); }

std::string RecordReader::wideString() {
    const size_t at = m_at;
    auto text = nullableWideString();
    // Here the null count 0xFFFFFFFF is damage rather than an absent string.
    if (!text) {
        m_at = at;
        Damaged(m_place, QStringLiteral("a string in a record of type %1 runs past its end").arg(m_type));
    }
    return std::move(*text);
}

}  // namespace tonalith::xlsb
