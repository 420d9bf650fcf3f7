#include "spreadsheet/biff/biffglobals.h"

#include "spreadsheet/biff/biffcompound.h"
#include "spreadsheet/numberformat/numberformat.h"

#include <algorithm>
#include <unordered_map>

namespace tonalith::biff {
namespace {

constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofWorksheet = 0x0010;

// Formats 5 to 8 and 41 to 44 are currency formats whose text depends on the locale of the
// Excel that saved the file; it writes them into the file, and their stored text is what
// shows. Every other id below 50 means Excel's own en-US format, whatever a file stores.
bool isLocaleCurrencyId(uint16_t id) { return (id >= 5 && id <= 8) || (id >= 41 && id <= 44); }

std::string resolveCode(uint16_t id, const std::unordered_map<uint16_t, std::string>& stored) {
    if (id < 50 && !isLocaleCurrencyId(id)) {
        std::string code = numfmt::builtinCode(id);
        if (!code.empty())
            return code;
    }
    if (auto it = stored.find(id); it != stored.end())
        return it->second;
    std::string code = numfmt::undefinedIdCode(id);
    return code.empty() ? std::string("General") : code;
}

void readSharedStrings(RecordCursor& cursor, const Record& record, Globals& globals) {
    ByteReader in(cursor.withContinues(record));
    in.skip(4);  // total number of references
    const uint32_t unique = in.u32();
    // Each string takes at least three bytes, which bounds what a false count can reserve.
    globals.strings.reserve(std::min<uint64_t>(unique, in.remaining() / 3));
    // Writers have been seen to miscount; the table ends where its data ends.
    for (uint32_t i = 0; i < unique && in.remaining() > 0; ++i)
        globals.strings.push_back(ReadUnicodeString(in, 2, true));
}

void readFormat(const Record& record, Globals& globals, std::unordered_map<uint16_t, std::string>& stored) {
    ByteReader in(record.data);
    const uint16_t id = in.u16();
    stored[id] = globals.version == 8 ? ReadUnicodeString(in, 2) : ReadByteString(in, 1, globals.codepage);
}

void readBoundSheet(const Record& record, Globals& globals, std::vector<std::pair<SheetEntry, uint8_t>>& found) {
    ByteReader in(record.data);
    SheetEntry sheet;
    sheet.offset = in.u32();
    sheet.hidden = (in.u8() & 0x03) != 0;  // hidden or very hidden
    const uint8_t kind = in.u8();
    sheet.name = globals.version == 8 ? ReadUnicodeString(in, 1) : ReadByteString(in, 1, globals.codepage);
    found.emplace_back(std::move(sheet), kind);
}

// A sheet listed as a worksheet may still be a dialog sheet, told apart only by a flag in its
// WSBOOL record, which comes before its first cell.
bool isWorksheet(std::string_view stream, size_t offset) {
    RecordCursor cursor(stream, offset);
    Record record;
    if (!cursor.next(record) || record.type != RecordType::Bof || record.data.size() < 4)
        Damaged("a sheet is not where the workbook's sheet list says");
    ByteReader bof(record.data);
    bof.skip(2);
    if (bof.u16() != kBofWorksheet)
        return false;  // a chart, macro or module sheet filed under the wrong kind
    int depth = 1;
    while (cursor.next(record)) {
        switch (record.type) {
        case RecordType::Bof: ++depth; break;
        case RecordType::Eof:
            if (--depth == 0)
                return true;
            break;
        case RecordType::WsBool:
            if (depth == 1 && !record.data.empty())
                return (static_cast<uint8_t>(record.data[0]) & 0x10) == 0;
            break;
        case RecordType::Dimensions:
        case RecordType::LabelSst:
        case RecordType::Number:
        case RecordType::Rk:
        case RecordType::Formula:
            if (depth == 1)
                return true;
            break;
        default: break;
        }
    }
    return true;  // a sheet cut short is reported when it is read
}

}  // namespace

void ReadGlobals(std::string_view stream, int version, Globals& globals) {
    RecordCursor cursor(stream, 0);
    Record record;
    if (!cursor.next(record))
        Damaged("its workbook stream is empty");
    if (record.type == 0x0009 || record.type == 0x0209 || record.type == 0x0409)
        throw FormatError{FormatError::Kind::TooOld, {}};
    if (record.type != RecordType::Bof || record.data.size() < 4)
        Damaged("its workbook stream does not start with a workbook");
    {
        ByteReader bof(record.data);
        const uint16_t format = bof.u16();
        if (bof.u16() != kBofGlobals)
            Damaged("its workbook stream does not start with a workbook");
        if (format == 0x0600)
            version = 8;
        else if (format == 0x0500)
            version = 5;
        else if (format != 0 && format < 0x0500)
            throw FormatError{FormatError::Kind::TooOld, {}};
    }
    globals.version = version;

    std::unordered_map<uint16_t, std::string> stored;
    std::vector<uint16_t> xfFormats;
    std::vector<std::pair<SheetEntry, uint8_t>> found;
    bool ended = false;
    while (!ended && cursor.next(record)) {
        switch (record.type) {
        case RecordType::FilePass: throw FormatError{FormatError::Kind::Encrypted, {}};
        case RecordType::Codepage: {
            ByteReader in(record.data);
            globals.codepage.set(in.u16());
            break;
        }
        case RecordType::DateMode: {
            ByteReader in(record.data);
            globals.date1904 = in.u16() == 1;
            break;
        }
        case RecordType::Format: readFormat(record, globals, stored); break;
        case RecordType::Xf: {
            ByteReader in(record.data);
            in.skip(2);  // font
            xfFormats.push_back(in.u16());
            break;
        }
        case RecordType::Sst: readSharedStrings(cursor, record, globals); break;
        case RecordType::BoundSheet: readBoundSheet(record, globals, found); break;
        case RecordType::Eof: ended = true; break;
        default: break;
        }
    }
    if (!ended)
        Damaged("its workbook part ends too early");

    // Many styles share a format: each format id is resolved and parsed once.
    std::unordered_map<uint16_t, CellFormat> formatOfId;
    globals.xfFormats.reserve(xfFormats.size());
    for (uint16_t id : xfFormats) {
        auto it = formatOfId.find(id);
        if (it == formatOfId.end())
            it = formatOfId.emplace(id, CellFormat(resolveCode(id, stored))).first;
        globals.xfFormats.push_back(it->second);
    }

    // Each sheet's records run up to where the next sheet starts. Reading no further, and
    // refusing two sheets at one place, keeps the work for all sheets within one pass over the
    // stream even when a damaged sheet has no end.
    const size_t globalsEnd = cursor.offset();
    std::vector<size_t> starts;
    for (const auto& entry : found)
        starts.push_back(entry.first.offset);
    std::sort(starts.begin(), starts.end());
    std::vector<size_t> worksheetStarts;
    for (const auto& [sheet, kind] : found)
        if (kind == 0)
            worksheetStarts.push_back(sheet.offset);
    std::sort(worksheetStarts.begin(), worksheetStarts.end());
    if (std::adjacent_find(worksheetStarts.begin(), worksheetStarts.end()) != worksheetStarts.end())
        Damaged("two sheets are listed at the same place");
    for (auto& [sheet, kind] : found) {
        if (kind != 0)
            continue;  // only worksheets are read; chart, macro and module sheets are left out
        if (sheet.offset < globalsEnd || sheet.offset >= stream.size())
            Damaged("a sheet is not where the workbook's sheet list says");
        const auto next = std::upper_bound(starts.begin(), starts.end(), sheet.offset);
        sheet.end = next == starts.end() ? stream.size() : std::min(*next, stream.size());
        if (isWorksheet(stream.substr(0, sheet.end), sheet.offset))
            globals.sheets.push_back(std::move(sheet));
    }
}

}  // namespace tonalith::biff
