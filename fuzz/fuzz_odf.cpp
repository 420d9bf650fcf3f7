// libFuzzer entry for the OpenDocument reader. The input is content.xml, optionally followed by
// a "\n====\n" line and META-INF/manifest.xml; the package is held in memory.
#include "fuzzsupport.h"

#include "spreadsheet/odf/odfworkbook.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tonalith;
    const auto parts = fuzzing::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size));
    auto package = std::make_unique<MemoryPackage>(QStringLiteral("fuzz.ods"));
    package->add("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    package->add("content.xml", parts[0]);
    if (parts.size() > 1)
        package->add("META-INF/manifest.xml", parts[1]);
    try {
        auto workbook = OpenOdfWorkbook(std::move(package));
        fuzzing::ReadEverySheet(*workbook);
        if (!workbook->sheets().empty())
            fuzzing::ReadEverySheet(*workbook);  // a second read parses the content again
    } catch (const Failure&) {}
    return 0;
}
