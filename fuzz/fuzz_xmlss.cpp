// libFuzzer entry for the XML Spreadsheet 2003 reader: the input is the whole file, held in
// memory as the package's one part.
#include "fuzzsupport.h"

#include "spreadsheet/xmlss/xmlssworkbook.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tonalith;
    auto package = std::make_unique<MemoryPackage>(QStringLiteral("fuzz.xml"));
    package->add("workbook.xml", std::string(reinterpret_cast<const char*>(data), size));
    try {
        auto workbook = OpenXmlSpreadsheet(std::move(package), "workbook.xml");
        fuzzing::ReadEverySheet(*workbook);
        // A sheet asked for again is read again from the file.
        if (!workbook->sheets().empty())
            fuzzing::ReadEverySheet(*workbook);
    } catch (const Failure&) {}
    return 0;
}
