#pragma once
// The long stages of one workbook, as the run calls them. DefaultRunStages is the program's
// own; tests and the command-line tool put their own in front of it.

#include "conversion/extraction.h"
#include "voice/speak.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace tonalith {

class FinalFile;

class RunStages {
public:
    virtual ~RunStages() = default;

    // Writes runFolder/output.txt (by way of runFolder/XlTmp.txt), and where each sheet that
    // gave text starts in it to runFolder/sheets.txt (see chapters.h); setProgressText shows
    // progress texts and is called on the run's thread. A sheet that cannot be read is reported
    // and passed over; the workbook's other sheets are gathered. Called on the run's thread,
    // never the window's. reading says how the sheets become text.
    virtual Extraction extract(const QString& workbookPath, const QString& runFolder,
                               const std::function<void(const QString&)>& setProgressText,
                               SheetReading reading = SheetReading::AsShown) const = 0;
    // Cuts the gathered text into chunk files; returns their count. Called on the run's thread.
    virtual int cut(const QString& inputPath, int rate) const = 0;
    // Speaks one chunk text file into a WAV file; no WAV file when the speaking failed. Returns
    // the sample of the WAV at which each of markLines (lines of the chunk from 0, ascending)
    // begins; fewer when that is not known (the missing ones count as the chunk's start).
    virtual std::vector<int64_t> speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech,
                                       const std::vector<int64_t>& markLines) const = 0;
    // Encodes one chunk's WAV file into an MP3 part with the encoder program; 0 when the part is
    // whole (see WAVToMP3, which this is unless a caller puts something in front of it).
    virtual int encode(const QString& wavPath, const QString& partPath, const QString& encoder) const;
    // How many chunks of a workbook may be spoken and encoded at the same time. speak() and
    // encode() are called on threads of the run's own then, several at once; with 1 they are
    // still called off the run's thread, one at a time.
    virtual int chunksAtOnce() const { return 1; }
    // Appends the chunk MP3 files, in order, to the final file (which holds the tag already).
    // Called as a task of the run's while its wait shows the join's progress; the run puts the
    // file in place afterwards.
    virtual void join(const QStringList& parts, FinalFile& output) const = 0;
};

// The spreadsheet engine's text (ReturnDocumentString), the chunking (CutTextFileFSO), the
// speech engine (SaveToWAV, in a worker process of its own for each chunk where the worker is
// installed), the encoder (WAVToMP3) and the join (JoinParts); as many chunks at once as the
// machine has processor cores.
class DefaultRunStages final : public RunStages {
public:
    Extraction extract(const QString& workbookPath, const QString& runFolder,
                       const std::function<void(const QString&)>& setProgressText,
                       SheetReading reading = SheetReading::AsShown) const override;
    int cut(const QString& inputPath, int rate) const override;
    std::vector<int64_t> speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech,
                               const std::vector<int64_t>& markLines) const override;
    int chunksAtOnce() const override;
    void join(const QStringList& parts, FinalFile& output) const override;
};

}  // namespace tonalith
