// Cleaning and chunking throughput on a generated text of about 50 MB, shaped like the text
// of large workbooks: tab-separated rows of words, numbers, dates, some accented and some
// non-Latin cells. Goal: at least 50 MB/s on one core, file reading and writing included.
//
//   bench_chunking [megabytes]
#include "common/appinfo.h"
#include "common/paths.h"
#include "conversion/chunking.h"
#include "conversion/speechtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace tonalith;

namespace {

std::string GenerateText(size_t bytes) {
    const char* const cells[] = {
        "Invoice",
        "Total",
        "1,234.50",
        "2021-08-31",
        "Caf\xc3\xa9 M\xc3\xbcller",
        "\xe2\x82\xac 99",
        "TRUE",
        "#N/A",
        "Q3 (est.)",
        "A&B &#xa0;Ltd",
        "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1",
        "\xe6\x9d\xb1\xe4\xba\xac",
        "42",
        "-7.5%",
        "Smith, John",
        "\"quoted\"",
        "North-East",
        "0.000125",
        "Lorem ipsum dolor sit amet",
    };
    constexpr size_t cellCount = sizeof(cells) / sizeof(cells[0]);
    std::mt19937 random(20210831);
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        const int columns = 3 + static_cast<int>(random() % 10);
        for (int c = 0; c < columns; ++c) {
            if (c)
                text += '\t';
            text += cells[random() % cellCount];
        }
        text += '\n';
    }
    return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::string text = GenerateText(megabytes * 1000 * 1000);
    const double mb = static_cast<double>(text.size()) / 1e6;

    // The cleaning alone, in memory.
    auto start = std::chrono::steady_clock::now();
    std::string cleaned;
    size_t characters = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find('\n', pos);
        characters += PrepareSpeechLine(std::string_view(text).substr(pos, end - pos), cleaned);
        pos = end + 1;
    }
    const double cleanSeconds = Seconds(start);

    // The whole stage: read the gathered file, clean, write the chunk files, delete the input.
    QTemporaryDir folder(TempFolder() + QStringLiteral("/bench-chunking-XXXXXX"));
    const QString input = folder.path() + QStringLiteral("/output.txt");
    WriteBytesFile(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), input);
    start = std::chrono::steady_clock::now();
    const int chunks = CutTextFileFSO(input, 0);
    const double stageSeconds = Seconds(start);

    std::printf("text: %.1f MB, %zu characters after cleaning\n", mb, characters);
    std::printf("cleaning only:      %7.1f MB/s\n", mb / cleanSeconds);
    std::printf("CutTextFileFSO:     %7.1f MB/s (%d chunk files)\n", mb / stageSeconds, chunks);
    std::printf("goal: at least 50 MB/s for the stage: %s\n", mb / stageSeconds >= 50 ? "met" : "NOT met");
    return 0;
}
