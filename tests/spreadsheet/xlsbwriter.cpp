/*
 * Builds Excel binary records and whole packages for the tests. U8, U16, U32, F64 and Wide lay out
 * little-endian fields. Header and Rec frame them as records with a one- or two-byte type and a
 * length in seven-bit groups. The cell, formula-token and structure helpers are built from those.
 * Xlsb gathers sheets, strings, formats and workbook settings, and parts() turns them into named
 * zip parts: content types, relationships, workbook, styles, shared strings, one part per sheet,
 * then any extra parts. Sheets get relationship ids from rId10 upward in both parts() and
 * workbookPart, so the two must change together.
 */
#include "xlsbwriter.h"

#include <bit>

namespace tonalith::testkit::xlsb {
namespace {

// Record types, as the reader knows them.
constexpr uint16_t RowHdrType = 0, BlankType = 1, RkType = 2, ErrorType = 3, BoolType = 4, RealType = 5, StType = 6,
                   IsstType = 7, FmlaStringType = 8, FmlaNumType = 9, FmlaBoolType = 10, FmlaErrorType = 11,
                   SstItemType = 19, FmtType = 44, XfType = 47, BeginBookType = 131, EndBookType = 132,
                   BeginSheetType = 129, EndSheetType = 130, BeginBundleShsType = 143, EndBundleShsType = 144,
                   BeginSheetDataType = 145, EndSheetDataType = 146, WsDimType = 148, WbPropType = 153,
                   BundleShType = 156, BeginSstType = 159, EndSstType = 160, MergeCellType = 176,
                   BeginMergeCellsType = 177, EndMergeCellsType = 178, BeginStyleSheetType = 278,
                   EndStyleSheetType = 279, BeginFmtsType = 615, EndFmtsType = 616, BeginCellXfsType = 617,
                   EndCellXfsType = 618, BeginCellStyleXfsType = 626, EndCellStyleXfsType = 627, NameType = 39,
                   CalcPropType = 157, BeginExternalsType = 353, EndExternalsType = 354, SupSelfType = 357,
                   PlaceholderNameType = 361, ExternSheetType = 362, ArrFmlaType = 426, ShrFmlaType = 427,
                   SupAddinType = 667;

// RelNs prefixes each relationship Type; PackageRelNs is the namespace of the Relationships
// element itself.
const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const PackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// Column, then style. Only the style's low 24 bits are kept, so a record needing high bits has to
// be built by hand.
std::string cell(uint32_t column, uint32_t style) { return U32(column) + U32(style & 0xFFFFFF); }

// The formula's flags, then the formula; "=1" (PtgInt 1) unless given.
std::string formula(std::string_view given) {
    // The explicit length 3 keeps the trailing zero byte, which a plain C string would drop.
    return U16(0) + (given.empty() ? Formula(std::string("\x1E\x01\x00", 3)) : std::string(given));
}

// Rows come first, then columns, each as first then last.
std::string rangeOf(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn) {
    return U32(firstRow) + U32(lastRow) + U32(firstColumn) + U32(lastColumn);
}

}  // namespace

std::string U8(uint8_t value) { return std::string(1, static_cast<char>(value)); }
// Low byte first: U16(0x1234) gives 0x34 then 0x12. U32 puts its low half first in the same way.
std::string U16(uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string U32(uint32_t value) { return U16(value & 0xFFFF) + U16(value >> 16); }
std::string F64(double value) {
    // The IEEE bit pattern goes low 32 bits first, so the eight bytes match a little-endian
    // double.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return U32(static_cast<uint32_t>(bits)) + U32(static_cast<uint32_t>(bits >> 32));
}

// A 32-bit count of UTF-16 units, not bytes, then each unit. Wide(u"ab") is 02 00 00 00 61 00 62
// 00.
std::string Wide(std::u16string_view units) {
    std::string out = U32(static_cast<uint32_t>(units.size()));
    for (char16_t unit : units)
        out += U16(unit);
    return out;
}

std::string Wide(std::string_view utf8) {
    // Converting through QString turns characters beyond the BMP into surrogate pairs, so an emoji
    // counts as two units.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return Wide(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

// Types below 0x80 take one byte. Larger types take two: the low seven bits with the top bit set,
// then the rest shifted down by seven. For example, 0x3FFF gives 0xFF 0x7F.
std::string Header(uint16_t type, uint32_t length) {
    std::string out;
    if (type < 0x80) {
        out += static_cast<char>(type);
    } else {
        out += static_cast<char>(0x80 | (type & 0x7F));
        out += static_cast<char>(type >> 7);
    }
    // The length goes out seven bits at a time, low group first, with the top bit saying more
    // follows. 300 gives 0xAC 0x02, and a length of zero still writes one byte.
    do {
        const uint8_t group = length & 0x7F;
        length >>= 7;
        out += static_cast<char>(length ? group | 0x80 : group);
    } while (length);
    return out;
}

std::string Rec(uint16_t type, std::string_view data) {
    // The length counts the data only, not the header.
    return Header(type, static_cast<uint32_t>(data.size())) + std::string(data);
}

// Rows are zero-based: RowHdr(0) is row 1.
std::string RowHdr(uint32_t row, bool hidden) {
    // Row, cell format, height, three bytes of flags (fDyZero hides the row), then no column
    // spans.
    return Rec(RowHdrType, U32(row) + U32(0) + U16(300) + U8(0) + U8(hidden ? 0x10 : 0) + U8(0) + U32(0));
}
std::string Blank(uint32_t column, uint32_t style) { return Rec(BlankType, cell(column, style)); }
// rk must already be encoded, by RkInteger or RkDouble.
std::string Rk(uint32_t column, uint32_t rk, uint32_t style) { return Rec(RkType, cell(column, style) + U32(rk)); }
std::string Real(uint32_t column, double value, uint32_t style) {
    return Rec(RealType, cell(column, style) + F64(value));
}
std::string Isst(uint32_t column, uint32_t index, uint32_t style) {
    return Rec(IsstType, cell(column, style) + U32(index));
}
std::string St(uint32_t column, std::string_view utf8, uint32_t style) {
    return Rec(StType, cell(column, style) + Wide(utf8));
}
std::string Bool(uint32_t column, bool value, uint32_t style) { return Rec(BoolType, cell(column, style) + U8(value)); }
std::string Error(uint32_t column, uint8_t code, uint32_t style) {
    return Rec(ErrorType, cell(column, style) + U8(code));
}
// The value is the cached result, followed by the formula's flags and tokens.
std::string FmlaNum(uint32_t column, double value, uint32_t style, std::string_view given) {
    return Rec(FmlaNumType, cell(column, style) + F64(value) + formula(given));
}
std::string FmlaString(uint32_t column, std::string_view utf8, uint32_t style, std::string_view given) {
    return Rec(FmlaStringType, cell(column, style) + Wide(utf8) + formula(given));
}
std::string FmlaBool(uint32_t column, bool value, uint32_t style, std::string_view given) {
    return Rec(FmlaBoolType, cell(column, style) + U8(value) + formula(given));
}
std::string FmlaError(uint32_t column, uint8_t code, uint32_t style, std::string_view given) {
    return Rec(FmlaErrorType, cell(column, style) + U8(code) + formula(given));
}
// Token byte count, the tokens, then the extra data's byte count and the data. With no extra data
// the block ends in four zero bytes.
std::string Formula(std::string_view tokens, std::string_view extra) {
    return U32(static_cast<uint32_t>(tokens.size())) + std::string(tokens) + U32(static_cast<uint32_t>(extra.size())) +
           std::string(extra);
}
std::string ShrFmla(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn,
                    std::string_view formula) {
    return Rec(ShrFmlaType, rangeOf(firstRow, lastRow, firstColumn, lastColumn) + std::string(formula));
}
std::string ArrFmla(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn,
                    std::string_view formula) {
    // Unlike ShrFmla, one flag byte comes between the range and the formula.
    return Rec(ArrFmlaType, rangeOf(firstRow, lastRow, firstColumn, lastColumn) + U8(0) + std::string(formula));
}

namespace ptg {
std::string Op(uint8_t code) { return U8(code); }
std::string Int(uint16_t value) { return U8(0x1E) + U16(value); }
std::string Num(double value) { return U8(0x1F) + F64(value); }
std::string Str(std::string_view utf8) {
    const std::string wide = Wide(utf8);  // a four-byte count, then the units
    // A PtgStr count is two bytes, so the low two bytes of Wide's count are kept and the high two
    // skipped. "ab" gives 0x17 02 00, then the units.
    return U8(0x17) + wide.substr(0, 2) + wide.substr(4);
}
std::string Bool(bool value) { return U8(0x1D) + U8(value); }
std::string Err(uint8_t code) { return U8(0x1C) + U8(code); }
std::string Ref(uint32_t row, uint16_t column, bool rowRelative, bool columnRelative) {
    // Relative flags sit in the column word's top bits: 0x8000 for the row, 0x4000 for the column.
    return U8(0x24) + U32(row) + U16(column | (rowRelative ? 0x8000 : 0) | (columnRelative ? 0x4000 : 0));
}
std::string Area(uint32_t firstRow, uint32_t lastRow, uint16_t firstColumn, uint16_t lastColumn) {
    // Both ends are always written with both relative bits set.
    return U8(0x25) + U32(firstRow) + U32(lastRow) + U16(firstColumn | 0xC000) + U16(lastColumn | 0xC000);
}
std::string RefN(int32_t rowOffset, int16_t columnOffset) {
    // Offsets are stored in two's complement. The column keeps 14 bits plus both relative bits, so
    // a column offset of -1 becomes 0xFFFF and a row offset of -1 becomes 0xFFFFFFFF.
    return U8(0x2C) + U32(static_cast<uint32_t>(rowOffset)) +
           U16(static_cast<uint16_t>((columnOffset & 0x3FFF) | 0xC000));
}
std::string Ref3d(uint16_t sheetRange, uint32_t row, uint16_t column) {
    return U8(0x3A) + U16(sheetRange) + U32(row) + U16(column);
}
std::string Area3d(uint16_t sheetRange, uint32_t firstRow, uint32_t lastRow, uint16_t firstColumn,
                   uint16_t lastColumn) {
    return U8(0x3B) + U16(sheetRange) + U32(firstRow) + U32(lastRow) + U16(firstColumn) + U16(lastColumn);
}
std::string Func(uint16_t number) { return U8(0x41) + U16(number); }
// The argument count comes before the function number.
std::string FuncVar(uint8_t count, uint16_t number) { return U8(0x42) + U8(count) + U16(number); }
std::string Name(uint32_t index) { return U8(0x43) + U32(index); }
std::string NameX(uint16_t sheetRange, uint32_t index) { return U8(0x59) + U16(sheetRange) + U32(index); }
std::string Attr(uint8_t kind, std::string_view data) { return U8(0x19) + U8(kind) + std::string(data); }
std::string Exp(uint32_t row) { return U8(0x01) + U32(row); }
}  // namespace ptg
std::string MergeCell(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn) {
    return Rec(MergeCellType, U32(firstRow) + U32(lastRow) + U32(firstColumn) + U32(lastColumn));
}

// Same field order as MergeCell: first and last row, then first and last column.
std::string WsDim(uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn, uint32_t lastColumn) {
    return Rec(WsDimType, U32(firstRow) + U32(lastRow) + U32(firstColumn) + U32(lastColumn));
}

uint32_t RkInteger(int32_t value, bool times100) {
    // The value is shifted left two places, bit 1 marks an integer and bit 0 marks hundredths. -42
    // becomes 0xFFFFFF5A. Only values that fit in 30 signed bits survive the shift.
    return (static_cast<uint32_t>(value) << 2) | 0x2 | (times100 ? 0x1 : 0x0);
}
uint32_t RkDouble(double value, bool times100) {
    // Keeps the top 32 bits of the double with the low two cleared. Only doubles whose other bits
    // are zero, such as 0.5 and 250.0, come back exactly.
    return (static_cast<uint32_t>(std::bit_cast<uint64_t>(value) >> 32) & 0xFFFFFFFCu) | (times100 ? 0x1 : 0x0);
}

std::string SstItemRecord(const SstItem& item) {
    // Bit 0 says runs follow and bit 1 says phonetic data follows, each block appended in that
    // order.
    const uint8_t flags = (item.runs > 0 ? 0x1 : 0) | (item.phonetic.empty() ? 0 : 0x2);
    std::string data = U8(flags) + Wide(item.text);
    if (item.runs > 0) {
        data += U32(static_cast<uint32_t>(item.runs));
        for (int i = 0; i < item.runs; ++i)
            data += U16(static_cast<uint16_t>(i)) + U16(1);  // first character, font
    }
    if (!item.phonetic.empty()) {
        // The phonetic text, then a run count and one run's worth of bytes: enough for a reader
        // to have to step over.
        data += Wide(item.phonetic) + U32(1) + U16(0) + U16(0) + U16(1) + U16(0);
    }
    return Rec(SstItemType, data);
}

std::string Xlsb::Bundle(uint32_t state, std::string_view relationshipId, std::string_view name) {
    // The state comes first; it decides whether the reader treats the sheet as hidden.
    return Rec(BundleShType, U32(state) + U32(1) + Wide(relationshipId) + Wide(name));
}

std::string Xlsb::SupSelf() { return Rec(SupSelfType, ""); }

std::string Xlsb::SupAddin(const std::vector<std::string>& names) {
    // A marker record, then one name record per add-in name.
    std::string out = Rec(SupAddinType, "");
    for (const std::string& name : names)
        out += Rec(PlaceholderNameType, Wide(name));
    return out;
}

std::string Xlsb::ExternSheet(const std::vector<SheetRange>& ranges) {
    // The range count, then three 32-bit fields per range: link, first and last.
    std::string data = U32(static_cast<uint32_t>(ranges.size()));
    for (const SheetRange& range : ranges)
        data += U32(range.link) + U32(static_cast<uint32_t>(range.first)) + U32(static_cast<uint32_t>(range.last));
    return Rec(ExternSheetType, data);
}

std::string Xlsb::DefinedName(std::string_view name) {
    // Flags, shortcut key, the sheet it belongs to (none), the name, then its formula: #REF!.
    return Rec(NameType, U32(0) + U8(0) + U32(0xFFFFFFFF) + Wide(name) + Formula(ptg::Err(0x17)) + U32(0xFFFFFFFF));
}

std::string Xlsb::workbookPart() const {
    std::string bundles;
    // Sheet i uses rId(i+10), matching the relationships parts() writes.
    for (size_t i = 0; i < sheets.size(); ++i)
        bundles += Bundle(sheets[i].state, "rId" + std::to_string(i + 10), sheets[i].name);
    // Engine id, mode, iteration count and limit, threads, then the flags: A1 references, and
    // the request to calculate everything on load.
    const std::string calcProp =
        Rec(CalcPropType, U32(0x29C13) + U32(1) + U32(100) + F64(0.001) + U32(4) + U16(fullCalcOnLoad ? 0x6B : 0x6A));
    // date1904 is bit 0 of the first WbProp field. extraBundles follows the sheet bundles, and the
    // externals block appears only when externals is non-empty.
    return Rec(BeginBookType, "") + Rec(WbPropType, U32(date1904 ? 0x1 : 0x0) + U32(0) + Wide(std::string_view())) +
           Rec(BeginBundleShsType, "") + bundles + extraBundles + Rec(EndBundleShsType, "") +
           (externals.empty() ? "" : Rec(BeginExternalsType, "") + externals + Rec(EndExternalsType, "")) + calcProp +
           Rec(EndBookType, "");
}

std::string Xlsb::stylesPart() const {
    // Parent, then format id; the remaining fields are fixed.
    const auto xf = [](uint16_t parent, uint16_t format) {
        return Rec(XfType, U16(parent) + U16(format) + U16(0) + U16(0) + U16(0) + U8(0) + U8(0) + U8(0) + U8(0) +
                               U16(0x1010) + U8(0) + U8(0));
    };
    std::string out = Rec(BeginStyleSheetType, "") + Rec(BeginFmtsType, U32(static_cast<uint32_t>(formats.size())));
    for (const auto& [id, code] : formats)
        out += Rec(FmtType, U16(id) + Wide(code));
    out += Rec(EndFmtsType, "");
    // Cell style XFs come first in the part, and their formats must not count for cells.
    out += Rec(BeginCellStyleXfsType, U32(static_cast<uint32_t>(cellStyleXfFormats.size())));
    for (uint16_t format : cellStyleXfFormats)
        out += xf(0xFFFF, format);
    out += Rec(EndCellStyleXfsType, "") + Rec(BeginCellXfsType, U32(static_cast<uint32_t>(cellXfFormats.size())));
    for (uint16_t format : cellXfFormats)
        out += xf(0, format);
    return out + Rec(EndCellXfsType, "") + Rec(EndStyleSheetType, "");
}

std::string Xlsb::sharedStringsPart() const {
    // The same count is written twice.
    std::string out =
        Rec(BeginSstType, U32(static_cast<uint32_t>(strings.size())) + U32(static_cast<uint32_t>(strings.size())));
    for (const SstItem& item : strings)
        out += SstItemRecord(item);
    return out + Rec(EndSstType, "");
}

// BeginSheet, then the used range (none if empty), the sheet data, any merges and EndSheet, in
// that order.
std::string Xlsb::SheetPart(const std::string& records, const std::string& usedRange, const std::string& merges) {
    std::string out =
        Rec(BeginSheetType, "") + usedRange + Rec(BeginSheetDataType, "") + records + Rec(EndSheetDataType, "");
    if (!merges.empty()) {
        // The count of areas is not read back; one is as good as any.
        out += Rec(BeginMergeCellsType, U32(1)) + merges + Rec(EndMergeCellsType, "");
    }
    return out + Rec(EndSheetType, "");
}

Parts Xlsb::parts() const {
    Parts out;
    out.emplace_back("[Content_Types].xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"bin\" "
                     "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>"
                     "<Default Extension=\"rels\" "
                     "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "</Types>");
    // The root relationship points at xl/workbook.bin, which is what marks the package as binary.
    out.emplace_back("_rels/.rels", std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"") + PackageRelNs +
                                        "\"><Relationship Id=\"rId1\" Type=\"" + RelNs +
                                        "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>");
    std::string rels = std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"") + PackageRelNs + "\">";
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string file = "worksheets/sheet" + std::to_string(i + 1) + ".bin";
        rels += "<Relationship Id=\"rId" + std::to_string(i + 10) + "\" Type=\"" + RelNs + "/worksheet\" Target=\"" +
                file + "\"/>";
        // Sheet i is stored as sheet(i+1).bin under xl/worksheets.
        out.emplace_back("xl/" + file, SheetPart(sheets[i].records, sheets[i].usedRange, sheets[i].merges));
    }
    rels += std::string("<Relationship Id=\"rId2\" Type=\"") + RelNs + "/styles\" Target=\"styles.bin\"/>";
    rels +=
        std::string("<Relationship Id=\"rId3\" Type=\"") + RelNs + "/sharedStrings\" Target=\"sharedStrings.bin\"/>";
    // Extra relationships go inside the same element, after styles and shared strings.
    rels += extraRelationships + "</Relationships>";
    out.emplace_back("xl/workbook.bin", workbookPart());
    out.emplace_back("xl/_rels/workbook.bin.rels", rels);
    out.emplace_back("xl/styles.bin", stylesPart());
    out.emplace_back("xl/sharedStrings.bin", sharedStringsPart());
    // Extra parts are appended, so one that reuses an existing name adds a second entry instead of
    // replacing the first.
    for (const auto& part : extraParts)
        out.push_back(part);
    return out;
}

}  // namespace tonalith::testkit::xlsb
