// libFuzzer entry for delimited text. The input is the file's bytes; they are handed over in
// pieces of a size taken from the input, so characters and line ends split between pieces
// are exercised as well.
#include "fuzzsupport.h"

#include "spreadsheet/delimitedtext.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tonalith;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t piece = 1 + (size > 0 ? data[0] % 64 : 0);
    const ByteSource source = [&](const ByteSink& sink) {
        for (size_t at = 0; at < bytes.size(); at += piece)
            sink(bytes.data() + at, std::min(piece, bytes.size() - at));
    };
    try {
        auto workbook = OpenDelimitedText(source, QStringLiteral("fuzz.csv"));
        fuzzing::ReadEverySheet(*workbook);
    } catch (const Failure&) {}
    return 0;
}
