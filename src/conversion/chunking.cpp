#include "conversion/chunking.h"
#include "conversion/speechtext.h"
#include "conversion/spokenlines.h"

#include "common/paths.h"
#include "common/textfile.h"
#include "common/trap.h"

#include <QFile>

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

namespace {

// CutTextFileFSO's statements, by the numbers its error report shows.
enum class CutLine {
    SlowLineLimit = 102,  // a slow rate: fewer lines and kilobytes per chunk
    SlowSizeLimit = 104,
    LineLimit = 106,
    SizeLimit = 108,
    OpenInput = 120,
    FirstChunk = 122,
    FirstLine = 124,
    EmptySize = 126,
    NameChunk = 128,
    OpenChunk = 130,
    // For each line:
    CleanLine = 138,
    WriteLine = 140,
    CountSize = 142,
    CountLine = 144,
    // At a chunk's limit:
    NextChunk = 148,
    CloseChunk = 150,
    ReleaseChunk = 152,
    NameNextChunk = 154,
    OpenNextChunk = 156,
    RestartLines = 162,
    RestartSize = 164,
    // The end:
    CloseLastChunk = 168,
    ReleaseLastChunk = 170,
    CloseInput = 172,
    ReleaseInput = 174,
    DeleteInput = 176,
};

}  // namespace

int CutTextFileFSO(const QString& inputPath, int rate) {
    Trap trap(Literal::CutTextFileFSO);
    int lineLimit = 0;
    int sizeLimit = 0;
    if (rate < 0) {
        trap.at(CutLine::SlowLineLimit, [&] { lineLimit = ChunkLimitsForRate(rate).lines; });
        trap.at(CutLine::SlowSizeLimit, [&] { sizeLimit = ChunkLimitsForRate(rate).kilobytes; });
    } else {
        trap.at(CutLine::LineLimit, [&] { lineLimit = 1300; });
        trap.at(CutLine::SizeLimit, [&] { sizeLimit = 500; });
    }
    const qint64 sizeCharacters = qint64(sizeLimit) * 1024;

    std::optional<TextFileReader> reader;
    std::optional<TextFileWriter> writer;
    int chunkNumber = 1;
    int created = 0;  // the highest chunk number whose file was made
    int lineCount = 1;
    qint64 size = 0;
    QString chunkName;

    trap.at(CutLine::OpenInput, [&] { reader.emplace(inputPath); });
    trap.at(CutLine::FirstChunk, [&] { chunkNumber = 1; });
    trap.at(CutLine::FirstLine, [&] { lineCount = 1; });
    trap.at(CutLine::EmptySize, [&] { size = 0; });
    trap.at(CutLine::NameChunk, [&] { chunkName = ChunkFileName(inputPath, chunkNumber); });
    trap.at(CutLine::OpenChunk, [&] {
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
        const bool ok = trap.at(CutLine::CleanLine,
                                [&] {
                                    const std::string_view line = reader->readLine();
                                    const std::string* said = spoken ? spoken->find(lineNumber) : nullptr;
                                    ++lineNumber;
                                    characters = PrepareSpeechLine(said ? *said : line, cleaned);
                                    cleaned.push_back('\n');
                                }) &&
                        trap.at(CutLine::WriteLine, [&] { writer->write(cleaned); }) &&
                        trap.at(CutLine::CountSize, [&] { size += static_cast<qint64>(characters); }) &&
                        trap.at(CutLine::CountLine, [&] { ++lineCount; });
        if (!ok)
            break;
        if (lineCount < lineLimit && size < sizeCharacters)
            continue;
        const bool cut = trap.at(CutLine::NextChunk, [&] { ++chunkNumber; }) &&
                         trap.at(CutLine::CloseChunk, [&] { writer->close(); }) &&
                         trap.at(CutLine::ReleaseChunk, [&] { writer.reset(); }) &&
                         trap.at(CutLine::NameNextChunk, [&] { chunkName = ChunkFileName(inputPath, chunkNumber); }) &&
                         trap.at(CutLine::OpenNextChunk,
                                 [&] {
                                     writer.emplace(chunkName);
                                     created = chunkNumber;
                                 }) &&
                         trap.at(CutLine::RestartLines, [&] { lineCount = 1; }) &&
                         trap.at(CutLine::RestartSize, [&] { size = 0; });
        if (!cut)
            break;
    }

    if (lineCount < lineLimit && size < sizeCharacters) {
        trap.at(CutLine::CloseLastChunk, [&] {
            if (writer)
                writer->close();
        });
        trap.at(CutLine::ReleaseLastChunk, [&] { writer.reset(); });
    }
    trap.at(CutLine::CloseInput, [&] {
        if (reader)
            reader->close();
    });
    trap.at(CutLine::ReleaseInput, [&] { reader.reset(); });
    trap.at(CutLine::DeleteInput, [&] { DeleteFileQuiet(inputPath); });
    spoken.reset();
    DeleteFileQuiet(spokenPath);
    // The caller loops over the chunk files that exist; it relies on at least one.
    return std::max(created, 1);
}

bool ChunksSaySomething(const QString& inputPath, int count) {
    for (int number = 1; number <= count; ++number) {
        QFile chunk(ChunkFileName(inputPath, number));
        if (!chunk.open(QIODevice::ReadOnly))
            continue;
        // Read in blocks: one chunk is at most some hundreds of kilobytes, but it may be one line.
        while (!chunk.atEnd()) {
            const QByteArray block = chunk.read(64 * 1024);
            if (block.isEmpty())
                break;
            for (const char c : block)
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                    return true;
        }
    }
    return false;
}

}  // namespace tonalith
