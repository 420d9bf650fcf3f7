#include "conversion/chunking.h"
#include "conversion/speechtext.h"
#include "conversion/spokenlines.h"

#include "common/paths.h"
#include "common/textfile.h"
#include "common/trap.h"

#include <algorithm>
#include <optional>

namespace tonalith {

ChunkLimits ChunkLimitsForRate(int rate) {
    if (rate < 0)
        return {rate * 125 + 1300, rate * 45 + 500};
    return {1300, 500};
}

QString ChunkFileName(const QString& inputPath, int number) {
    return StripExtension(inputPath) + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) +
           QStringLiteral(".txt");
}

int CutTextFileFSO(const QString& inputPath, int rate) {
    Trap trap(Literal::CutTextFileFSO);
    int lineLimit = 0;
    int sizeLimit = 0;
    if (rate < 0) {
        trap.at(102, [&] { lineLimit = ChunkLimitsForRate(rate).lines; });
        trap.at(104, [&] { sizeLimit = ChunkLimitsForRate(rate).kilobytes; });
    } else {
        trap.at(106, [&] { lineLimit = 1300; });
        trap.at(108, [&] { sizeLimit = 500; });
    }
    const qint64 sizeCharacters = qint64(sizeLimit) * 1024;

    std::optional<TextFileReader> reader;
    std::optional<TextFileWriter> writer;
    int chunkNumber = 1;
    int created = 0;  // the highest chunk number whose file was made
    int lineCount = 1;
    qint64 size = 0;
    QString chunkName;

    trap.at(120, [&] { reader.emplace(inputPath); });
    trap.at(122, [&] { chunkNumber = 1; });
    trap.at(124, [&] { lineCount = 1; });
    trap.at(126, [&] { size = 0; });
    trap.at(128, [&] { chunkName = ChunkFileName(inputPath, chunkNumber); });
    trap.at(130, [&] {
        writer.emplace(chunkName);
        created = chunkNumber;
    });

    // Without a reader or a chunk file every pass would fail the same way again, and a failure
    // of one step in the loop would repeat for every line that follows: the loop ends at the
    // first failure, which has been reported.
    // Lines said differently from how they read (dates in words), from beside the input.
    const QString spokenPath = SpokenLinesFileName(inputPath);
    std::optional<SpokenLinesReader> spoken;
    try {
        spoken.emplace(spokenPath);
    } catch (...) {}
    uint64_t lineNumber = 0;

    std::string cleaned;
    size_t characters = 0;
    while (reader && writer && !reader->atEnd()) {
        const bool ok = trap.at(138,
                                [&] {
                                    const std::string_view line = reader->readLine();
                                    const std::string* said = spoken ? spoken->find(lineNumber) : nullptr;
                                    ++lineNumber;
                                    characters = PrepareSpeechLine(said ? *said : line, cleaned);
                                    cleaned.push_back('\n');
                                }) &&
                        trap.at(140, [&] { writer->write(cleaned); }) &&
                        trap.at(142, [&] { size += static_cast<qint64>(characters); }) &&
                        trap.at(144, [&] { ++lineCount; });
        if (!ok)
            break;
        if (lineCount < lineLimit && size < sizeCharacters)
            continue;
        const bool cut = trap.at(148, [&] { ++chunkNumber; }) && trap.at(150, [&] { writer->close(); }) &&
                         trap.at(152, [&] { writer.reset(); }) &&
                         trap.at(154, [&] { chunkName = ChunkFileName(inputPath, chunkNumber); }) &&
                         trap.at(156,
                                 [&] {
                                     writer.emplace(chunkName);
                                     created = chunkNumber;
                                 }) &&
                         trap.at(162, [&] { lineCount = 1; }) && trap.at(164, [&] { size = 0; });
        if (!cut)
            break;
    }

    if (lineCount < lineLimit && size < sizeCharacters) {
        trap.at(168, [&] {
            if (writer)
                writer->close();
        });
        trap.at(170, [&] { writer.reset(); });
    }
    trap.at(172, [&] {
        if (reader)
            reader->close();
    });
    trap.at(174, [&] { reader.reset(); });
    trap.at(176, [&] { DeleteFileQuiet(inputPath); });
    spoken.reset();
    DeleteFileQuiet(spokenPath);
    // The caller loops over the chunk files that exist; it relies on at least one.
    return std::max(created, 1);
}

}  // namespace tonalith
