// libFuzzer entry for the legacy Excel reader: whatever the bytes, opening them and reading
// every sheet ends in text or in a Failure, never in a crash, a hang or runaway memory.

#include "common/failure.h"
#include "spreadsheet/biff/biffworkbook.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto reader = tonalith::OpenBiffWorkbookBytes(bytes, QStringLiteral("fuzz.xls"));
        for (size_t i = 0; i < reader->sheets().size(); ++i) {
            tonalith::SheetTextBuilder builder;
            try {
                reader->readSheet(i, builder);
            } catch (const tonalith::Failure&) {
                continue;
            }
            size_t total = 0;
            builder.writeLines([&](std::string_view line) { total += line.size(); });
        }
    } catch (const tonalith::Failure&) {}
    return 0;
}
