#pragma once
// One chapter per sheet: where each sheet starts in the gathered text (recorded by the
// extraction next to output.txt), which chunk lines those are, the samples the speech puts
// them at, and from there the times in the joined MP3.

#include "conversion/id3tag.h"
#include "conversion/mpegstream.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tonalith {

// A sheet that gave text: its first line in output.txt (from 0) and its name.
struct SheetStart {
    int64_t line = 0;
    QString name;
};

// The file in the run folder that holds the sheet starts of the workbook in progress.
inline const QString SheetStartsFileName = QStringLiteral("sheets.txt");

// One "line<TAB>name" per sheet; control characters in names become spaces. Throws Failure.
void WriteSheetStarts(const std::vector<SheetStart>& sheets, const QString& path);
// The sheet starts in the file, in order; none when it is missing or unreadable.
std::vector<SheetStart> ReadSheetStarts(const QString& path);

// The number of lines of a text file as the speech reads them; 0 when it cannot be read.
int64_t CountLines(const QString& path);

// Follows a workbook's chunks in order and turns its sheet starts into chapters.
class ChapterPlan {
public:
    explicit ChapterPlan(std::vector<SheetStart> sheets) : m_sheets(std::move(sheets)) {}

    // The next chunk holds this many lines: the lines in it (from 0) where sheets start.
    std::vector<int64_t> nextChunk(int64_t lineCount);
    // The next chunk in order (of those nextChunk() has seen) has been spoken: marks holds the
    // sample of its WAV at which each line that nextChunk() gave for it begins (missing ones
    // count as the chunk's start). Chunks may be planned ahead of their speech.
    void spoken(const std::vector<int64_t>& marks);

    // The chapters, each ending where the next starts, with the length in milliseconds, once
    // every chunk has been encoded into parts (in chunk order). The first chapter starts at 0.
    std::vector<Chapter> chapters(const std::vector<MpegStream>& parts, int64_t* lengthMs) const;

private:
    struct Placed {
        size_t sheet;
        int chunk;
        int64_t sample;  // in the chunk's WAV
    };
    std::vector<SheetStart> m_sheets;
    std::vector<Placed> m_placed;
    size_t m_nextSheet = 0;
    std::vector<std::vector<size_t>> m_pending;  // the sheets of each chunk planned
    int64_t m_firstLine = 0;                     // of the next chunk to plan
    int m_chunk = 0;                             // chunks spoken so far
};

}  // namespace tonalith
