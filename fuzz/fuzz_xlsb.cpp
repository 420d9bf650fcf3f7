// libFuzzer entry for the .xlsb reader. The input carries the parts of a binary workbook
// separated by "\n====\n" lines, in this order: first sheet, shared strings, styles, workbook
// part. Missing parts get a small default, so a seed holding only sheet records reaches the
// sheet reader with everything around it in place. The package is held in memory: zip
// checksums would turn away almost every mutation before it reached the records.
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

std::string defaultPart(size_t index) {
    switch (index) {
    case 0: return record(0, u32(0) + u32(0)) + record(2, u32(0) + u32(0) + u32(0x3FF00000));
    case 1: return record(159, u32(1) + u32(1)) + record(19, std::string(1, '\0') + wide("s")) + record(160, "");
    case 2: return record(617, u32(1)) + record(47, std::string(16, '\0')) + record(618, "");
    default:
        // Two sheets through the same part, one of them hidden.
        return record(153, u32(0) + u32(0) + wide("")) + record(156, u32(0) + u32(1) + wide("rId1") + wide("S")) +
               record(156, u32(1) + u32(2) + wide("rId4") + wide("T"));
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
