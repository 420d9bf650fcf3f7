// libFuzzer entry for opening a workbook file by its content: zip packages through libzip,
// compound files, text and everything else. The input is written to a private temporary file
// that OpenWorkbook then opens like any workbook.
#include "fuzzsupport.h"

#include <QByteArray>
#include <QString>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& scratchFile() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/tonalith-fuzz-XXXXXX.xlsx";
        const int fd = mkstemps(pattern.data(), 5);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { std::remove(scratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tonalith;
    const std::string& path = scratchFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        auto workbook = OpenWorkbook(QString::fromStdString(path));
        fuzzing::ReadEverySheet(*workbook);
    } catch (const Failure&) {}
    return 0;
}
