#pragma once
// The long stages of one workbook, as the run calls them. DefaultRunStages is the program's
// own; tests and the command-line tool put their own in front of it.

#include "voice/speak.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tonalith {

class RunStages {
public:
    virtual ~RunStages() = default;

    // Writes runFolder/output.txt (by way of runFolder/XlTmp.txt); setProgressText shows
    // progress texts and is called on the run's thread. False when some of the workbook's text
    // could not be read (the stage has said why). Called on the run's thread, which keeps its
    // events flowing meanwhile.
    virtual bool extract(const QString& workbookPath, const QString& runFolder,
                         const std::function<void(const QString&)>& setProgressText) const = 0;
    // Cuts the gathered text into chunk files; returns their count.
    virtual int cut(const QString& inputPath, int rate) const = 0;
    // Speaks one chunk text file into a WAV file; no WAV file when the speaking failed.
    virtual void speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech) const = 0;
    // Joins the chunk MP3 files, in order, into the output path (atomically). Called on a worker
    // thread while the run's wait shows its progress.
    virtual void join(const QStringList& parts, const QString& outputPath) const = 0;
};

// The spreadsheet engine's text (ReturnDocumentString), the chunking (CutTextFileFSO), the
// speech engine (SaveToWAV) and the join (JoinParts).
class DefaultRunStages final : public RunStages {
public:
    bool extract(const QString& workbookPath, const QString& runFolder,
                 const std::function<void(const QString&)>& setProgressText) const override;
    int cut(const QString& inputPath, int rate) const override;
    void speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech) const override;
    void join(const QStringList& parts, const QString& outputPath) const override;
};

}  // namespace tonalith
