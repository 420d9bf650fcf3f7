// libFuzzer entry for the .xlsb reader. The input carries the parts of a binary workbook
// separated by "\n====\n" lines, in this order: first sheet, shared strings, styles, workbook
// part. Missing parts get a small default, so a seed holding only sheet records reaches the
// sheet reader with everything around it in place. The default workbook part asks for every
// formula to be calculated and names what formulas refer to, so formula records reach the
// token decoder and the evaluator. The package is held in memory: zip checksums would turn
// away almost every mutation before it reached the records.
#include "fuzzsupport.h"

#include "spreadsheet/ooxml/ooxmlworkbook.h"

#include <cstdint>

namespace {

std::string u32(uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// A record with a type below 16384 and data shorter than 128 bytes.
std::string record(uint16_t type, const std::string& data) {
    std::string out;
    if (type < 0x80)
        out += static_cast<char>(type);
    else
        out += {static_cast<char>(0x80 | (type & 0x7F)), static_cast<char>(type >> 7)};
    return out + static_cast<char>(data.size()) + data;
}

std::string wide(std::string_view ascii) {
    std::string out = u32(static_cast<uint32_t>(ascii.size()));
    for (char c : ascii)
        out += {c, '\0'};
    return out;
}

std::string u16(uint16_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }

// A formula cell's flags and parsed formula: tokens, then extra data.
std::string formula(const std::string& tokens, const std::string& extra = {}) {
    return u16(0) + u32(static_cast<uint32_t>(tokens.size())) + tokens + u32(static_cast<uint32_t>(extra.size())) +
           extra;
}

std::string defaultPart(size_t index) {
    // SUM(A1:B1)+'T'!A1, then a name's function of A1; both with stored results.
    const std::string sum = std::string("\x25") + u32(0) + u32(0) + u16(0xC000) + u16(0xC001) + "\x42\x01" + u16(4) +
                            "\x3A" + u16(0) + u32(0) + u16(0) + "\x03";
    const std::string named = std::string("\x23") + u32(1) + "\x24" + u32(0) + u16(0xC000) + "\x42\x02" + u16(255);
    switch (index) {
    case 0:
        return record(0, u32(0) + u32(0)) + record(2, u32(0) + u32(0) + u32(0x3FF00000)) +
               record(9, u32(1) + u32(0) + std::string(8, '\0') + formula(sum)) +
               record(9, u32(2) + u32(0) + std::string(8, '\0') + formula(named)) +
               // A shared formula over C1:C2 (=A1*2), its first cell and the next.
               record(9, u32(3) + u32(0) + std::string(8, '\0') + formula(std::string("\x01") + u32(0), u32(3))) +
               record(427,
                      u32(0) + u32(1) + u32(3) + u32(3) +
                          formula(std::string("\x2C") + u32(0) + u16(0xFFFD) + "\x1E" + u16(2) + "\x05").substr(2)) +
               record(0, u32(1) + u32(0) + u16(300) + u16(0x1000)) +
               record(9, u32(3) + u32(0) + std::string(8, '\0') + formula(std::string("\x01") + u32(0), u32(3)));
    case 1: return record(159, u32(1) + u32(1)) + record(19, std::string(1, '\0') + wide("s")) + record(160, "");
    case 2: return record(617, u32(1)) + record(47, std::string(16, '\0')) + record(618, "");
    default:
        // Two sheets through the same part, one of them hidden; this workbook and an add-in as
        // supporting links, a 3-D reference to T, a name; calculated in full on load.
        return record(153, u32(0) + u32(0) + wide("")) + record(156, u32(0) + u32(1) + wide("rId1") + wide("S")) +
               record(156, u32(1) + u32(2) + wide("rId4") + wide("T")) + record(357, "") + record(667, "") +
               record(361, wide("EDATE")) + record(362, u32(2) + u32(0) + u32(1) + u32(1) + u32(1) + u32(0) + u32(0)) +
               record(39, u32(0) + std::string(1, '\0') + u32(0xFFFFFFFF) + wide("_xlfn.CONCAT")) +
               record(157, u32(0) + u32(1) + u32(100) + std::string(8, '\0') + u32(1) + u16(0x1));
    }
}

const char* const Names[] = {"xl/worksheets/sheet1.bin", "xl/sharedStrings.bin", "xl/styles.bin", "xl/workbook.bin"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tonalith;
    const auto parts = fuzzing::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
    auto package = std::make_unique<MemoryPackage>(QStringLiteral("fuzz.xlsb"));
    for (size_t i = 0; i < std::size(Names); ++i)
        package->add(Names[i], i < parts.size() ? parts[i] : defaultPart(i));
    package->add("_rels/.rels",
                 "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.bin\"/>"
                 "</Relationships>");
    package->add("xl/_rels/workbook.bin.rels",
                 "<Relationships>"
                 "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
                 "<Relationship Id=\"rId4\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
                 "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.bin\"/>"
                 "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.bin\"/></Relationships>");
    try {
        auto workbook = OpenOoxmlWorkbook(std::move(package));
        fuzzing::ReadEverySheet(*workbook);
    } catch (const Failure&) {}
    return 0;
}
