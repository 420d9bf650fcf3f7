/*
 * Encodes legacy Excel workbook streams byte by byte for tests: little-endian numbers, records
 * framed as type, length and data, and cell records. Workbook::stream writes the globals first:
 * BOF, the optional password record, CODEPAGE, the date system, FORMAT and XF records, shared
 * strings in BIFF8, one sheet entry per sheet, then EOF. After that come each sheet's own
 * BOF-to-EOF block. A sheet entry's stream offset is known only once that sheet's block starts, so
 * stream remembers where each offset field lies and patches it then. File puts the stream into a
 * compound document.
 */
#include "xlswriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tonalith::testkit::xls {
namespace {

// True when some code unit is above 0xFF and so cannot be stored in one byte; false for empty
// text.
bool anyWide(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

// Wide text takes two little-endian bytes per code unit; narrow text keeps only each unit's low
// byte.
std::string chars(std::u16string_view text, bool wide) {
    std::string out;
    for (char16_t c : text)
        out += wide ? U16(c) : std::string(1, static_cast<char>(c));
    return out;
}

// An XLUnicodeString with a count of `countBytes` bytes, in one record.
std::string unicode(std::u16string_view text, int countBytes) {
    const bool wide = anyWide(text);
    std::string out =
        countBytes == 1 ? std::string(1, static_cast<char>(text.size())) : U16(static_cast<uint16_t>(text.size()));
    out.push_back(wide ? 1 : 0);
    return out + chars(text, wide);
}

std::string narrow(std::u16string_view text) { return chars(text, false); }

std::string head(uint16_t row, uint16_t column, uint16_t xf) { return U16(row) + U16(column) + U16(xf); }

// The shared string table, cut into records of at most `maxRecord` bytes as Excel cuts it:
// a string's header is never split, and characters that run on into a CONTINUE record are
// preceded there by an option byte giving their width.
std::string sharedStrings(const std::vector<SstString>& strings, size_t maxRecord) {
    std::vector<std::string> records;
    // The total and the unique count, both set to the number of strings given.
    std::string current = U32(static_cast<uint32_t>(strings.size())) + U32(static_cast<uint32_t>(strings.size()));
    const auto flush = [&] {
        records.push_back(current);
        current.clear();
    };
    for (const SstString& s : strings) {
        bool wide = anyWide(s.text);
        std::string header = U16(static_cast<uint16_t>(s.text.size()));
        // Option flags: 0x01 two-byte characters, 0x04 phonetic data follows, 0x08 rich-text runs
        // follow; the run count and then the phonetic size come next.
        header.push_back(static_cast<char>((wide ? 0x01 : 0) | (s.phonetic ? 0x04 : 0) | (s.runs ? 0x08 : 0)));
        if (s.runs)
            header += U16(static_cast<uint16_t>(s.runs));
        if (s.phonetic)
            header += U32(s.phonetic);
        // The header and at least one character must fit, so a header is never split. Example:
        // with maxRecord 20, 18 bytes used and a 3-byte header, 22 > 20 and a new record begins.
        if (current.size() + header.size() + (wide ? 2 : 1) > maxRecord)
            flush();
        current += header;
        size_t done = 0;
        while (done < s.text.size()) {
            // Room is counted in characters; if it is 0 (one byte left for wide text), nothing is
            // taken and the record is closed.
            const size_t room = (maxRecord - current.size()) / (wide ? 2 : 1);
            const size_t take = std::min(room, s.text.size() - done);
            current += chars(s.text.substr(done, take), wide);
            done += take;
            if (done == s.text.size())
                break;
            flush();
            // The width is chosen again for the rest, so u"Ωabc" cut after Ω continues with option
            // byte 0 and "abc" in single bytes.
            wide = anyWide(s.text.substr(done));
            current.push_back(wide ? 1 : 0);
        }
        // Runs take 4 bytes each and phonetic data its given size; this filler is cut at record
        // ends with no option byte in front.
        std::string tail(4 * s.runs + s.phonetic, '\x5A');
        while (!tail.empty()) {
            if (current.size() == maxRecord)
                flush();
            const size_t take = std::min(maxRecord - current.size(), tail.size());
            current += tail.substr(0, take);
            tail.erase(0, take);
        }
    }
    flush();
    std::string out = Rec(0x00FC, records.front());
    for (size_t i = 1; i < records.size(); ++i)
        out += Rec(0x003C, records[i]);
    return out;
}

}  // namespace

std::string U16(uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string U32(uint32_t value) { return U16(value & 0xFFFF) + U16(value >> 16); }
std::string F64(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return U32(static_cast<uint32_t>(bits)) + U32(static_cast<uint32_t>(bits >> 32));
}
// The length field is 16 bits, so data must stay within 65535 bytes.
std::string Rec(uint16_t type, std::string_view data) {
    return U16(type) + U16(static_cast<uint16_t>(data.size())) + std::string(data);
}

std::string Number(uint16_t row, uint16_t column, uint16_t xf, double value) {
    return Rec(0x0203, head(row, column, xf) + F64(value));
}
std::string Rk(uint16_t row, uint16_t column, uint16_t xf, uint32_t rk) {
    return Rec(0x027E, head(row, column, xf) + U32(rk));
}
// Each cell is an XF index and an RK value; the last column is derived: first column 2 and three
// cells give 4.
std::string MulRk(uint16_t row, uint16_t firstColumn, const std::vector<std::pair<uint16_t, uint32_t>>& cells) {
    std::string data = U16(row) + U16(firstColumn);
    for (const auto& [xf, rk] : cells)
        data += U16(xf) + U32(rk);
    return Rec(0x00BD, data + U16(static_cast<uint16_t>(firstColumn + cells.size() - 1)));
}
std::string LabelSst(uint16_t row, uint16_t column, uint16_t xf, uint32_t index) {
    return Rec(0x00FD, head(row, column, xf) + U32(index));
}
std::string Label(uint16_t row, uint16_t column, uint16_t xf, std::u16string_view text) {
    return Rec(0x0204, head(row, column, xf) + unicode(text, 2));
}
// The BIFF5 form: a 16-bit byte count and the bytes as they are, with no option byte.
std::string Label5(uint16_t row, uint16_t column, uint16_t xf, std::string_view bytes) {
    return Rec(0x0204, head(row, column, xf) + U16(static_cast<uint16_t>(bytes.size())) + std::string(bytes));
}
std::string Blank(uint16_t row, uint16_t column, uint16_t xf) { return Rec(0x0201, head(row, column, xf)); }
// The last byte is 1 for an error code, 0 for a boolean.
std::string BoolErr(uint16_t row, uint16_t column, uint16_t xf, uint8_t value, bool isError) {
    return Rec(0x0205, head(row, column, xf) + std::string{static_cast<char>(value), static_cast<char>(isError)});
}
std::string FormulaNumber(uint16_t row, uint16_t column, uint16_t xf, double value) {
    // Options, a reserved field and a formula of one token (an integer constant).
    return Rec(0x0006, head(row, column, xf) + F64(value) + U16(0) + U32(0) + U16(3) + "\x1E" + U16(1));
}
std::string FormulaSpecial(uint16_t row, uint16_t column, uint16_t xf, uint8_t kind, uint8_t value) {
    // The result field's first byte is the kind and its third the value; its last two bytes,
    // 0xFFFF, tell a reader the eight bytes are not a double.
    std::string result{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0, '\xFF', '\xFF'};
    return Rec(0x0006, head(row, column, xf) + result + U16(0) + U32(0) + U16(3) + "\x1E" + U16(1));
}
std::string StringResult(std::u16string_view text) { return Rec(0x0207, unicode(text, 2)); }

uint32_t RkInteger(int32_t value, bool times100) {
    // Example: 5 gives 5 << 2 = 0x14, then 0x16 with bit 1 set for an integer, and 0x17 with
    // times100; the value's top two bits are lost.
    return static_cast<uint32_t>(value) << 2 | 0x02 | (times100 ? 0x01 : 0);
}
uint32_t RkDouble(double value, bool times100) {
    // Keeps the double's high 32 bits with the low two cleared, bit 1 clear meaning a double.
    // Example: 1.0 has bits 0x3FF0000000000000 and gives 0x3FF00000.
    return (static_cast<uint32_t>(std::bit_cast<uint64_t>(value) >> 32) & 0xFFFFFFFC) | (times100 ? 0x01 : 0);
}

std::string Workbook::stream() const {
    const bool biff8 = version == 8;
    // BIFF8's BOF is the BIFF5 one plus eight more bytes; kind 0x0005 marks the globals, and each
    // sheet brings its own bofKind.
    const auto bof = [&](uint16_t kind) {
        return biff8 ? Rec(0x0809, U16(0x0600) + U16(kind) + U16(0x0DBB) + U16(0x07CC) + U32(0) + U32(6))
                     : Rec(0x0809, U16(0x0500) + U16(kind) + U16(0x0DBB) + U16(0x07CC));
    };
    std::string out = bof(0x0005);
    if (password)
        out += Rec(0x002F, U16(1) + U16(1) + U16(1) + std::string(48, '\x11'));
    if (codepage >= 0)
        out += Rec(0x0042, U16(static_cast<uint16_t>(codepage)));
    out += Rec(0x0022, U16(date1904 ? 1 : 0));
    for (const auto& [id, code] : formats)
        out += Rec(0x041E, U16(id) + (biff8 ? unicode(code, 2)
                                            : std::string(1, static_cast<char>(code.size())) + narrow(code)));
    // One XF per entry, its index being its position; only the format id is set, and the rest is
    // zero.
    for (uint16_t format : xfFormats)
        out += Rec(0x00E0, U16(0) + U16(format) + std::string(biff8 ? 16 : 12, '\0'));
    if (biff8 && !strings.empty())
        out += sharedStrings(strings, maxRecord);
    std::vector<size_t> offsetFields;
    for (const Sheet& sheet : sheets) {
        // Each sheet record's stream offset starts 4 bytes in, after the record header; it is
        // written as zero here and patched once the sheet's block begins.
        offsetFields.push_back(out.size() + 4);
        const std::string name =
            biff8 ? unicode(sheet.name, 1) : std::string(1, static_cast<char>(sheet.name.size())) + narrow(sheet.name);
        out += Rec(0x0085,
                   U32(0) + std::string{static_cast<char>(sheet.visibility), static_cast<char>(sheet.kind)} + name);
    }
    out += Rec(0x000A, "");
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The offset is where this sheet's BOF is about to go, counted from the start of the
        // stream.
        std::memcpy(out.data() + offsetFields[i], U32(static_cast<uint32_t>(out.size())).data(), 4);
        out += bof(sheets[i].bofKind);
        // Worksheets and dialog sheets share kind 0; this record's value is what sets a dialog
        // sheet apart.
        out += Rec(0x0081, U16(sheets[i].dialog ? 0x0011 : 0x04C1));
        out += Rec(0x0200, U32(0) + U32(0) + U16(0) + U16(0) + U16(0));
        out += sheets[i].cells;
        out += Rec(0x000A, "");
    }
    return out;
}

std::string File(const Workbook& book) {
    // BIFF8 workbooks go into a stream named "Workbook", BIFF5 ones into "Book".
    return CompoundFile({{book.version == 8 ? u"Workbook" : u"Book", book.stream()}});
}

}  // namespace tonalith::testkit::xls
