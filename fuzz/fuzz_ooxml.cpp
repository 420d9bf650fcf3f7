// libFuzzer entry for the OOXML reader. The input carries the parts of a workbook separated by
// "\n====\n" lines, in this order: first sheet, shared strings, styles, workbook part, workbook
// relationships. Missing parts get a plain default, so a seed holding only sheet XML reaches
// the sheet reader with everything around it in place. The package is held in memory: zip
// checksums would turn away almost every mutation before it reached the XML.
#include "fuzzsupport.h"

#include "spreadsheet/ooxml/ooxmlworkbook.h"

#include <cstdint>

namespace {

const char* const Defaults[] = {
    "<worksheet><sheetData/></worksheet>",
    "<sst/>",
    "<styleSheet><cellXfs><xf numFmtId=\"0\"/></cellXfs></styleSheet>",
    "<workbook xmlns:r=\"r\"><workbookPr/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
    "<sheet name=\"T\" sheetId=\"2\" r:id=\"rId4\"/></sheets></workbook>",
    "<Relationships>"
    "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"x/worksheet\" Target=\"/xl/worksheets/../worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>",
};
const char* const Names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml",
                             "xl/_rels/workbook.xml.rels"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tonalith;
    const auto parts = fuzzing::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
    auto package = std::make_unique<MemoryPackage>(QStringLiteral("fuzz.xlsx"));
    for (size_t i = 0; i < std::size(Names); ++i)
        package->add(Names[i], i < parts.size() ? parts[i] : Defaults[i]);
    package->add("_rels/.rels",
                 "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
                 "</Relationships>");
    try {
        auto workbook = OpenOoxmlWorkbook(std::move(package));
        fuzzing::ReadEverySheet(*workbook);
    } catch (const Failure&) {}
    return 0;
}
