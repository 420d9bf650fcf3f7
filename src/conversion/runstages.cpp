/*
 * Each stage hands its work straight to the extraction, chunking, speech, encoder and join
 * functions. Only speaking makes a choice: it uses a separate worker process when one is found,
 * and otherwise speaks in this process. Encoding is defined once on RunStages, so DefaultRunStages
 * and any stage set that leaves encode alone share it.
 */
#include "conversion/runstages.h"

#include "conversion/chunking.h"
#include "conversion/encoder.h"
#include "conversion/extraction.h"
#include "conversion/join.h"
#include "voice/speechworker.h"

#include <QThread>

#include <algorithm>

namespace tonalith {

Extraction DefaultRunStages::extract(const QString& workbookPath, const QString& runFolder,
                                     const std::function<void(const QString&)>& setProgressText,
                                     SheetReading reading) const {
    return ReturnDocumentString(workbookPath, runFolder, setProgressText, reading);
}

int DefaultRunStages::cut(const QString& inputPath, int rate) const { return CutTextFileFSO(inputPath, rate); }

std::vector<int64_t> DefaultRunStages::speak(const QString& textPath, const QString& wavPath,
                                             const SpeechSettings& speech,
                                             const std::vector<int64_t>& markLines) const {
    // An empty path means no worker program; the chunk is then spoken in-process.
    const QString worker = SpeechWorkerProgram();
    if (!worker.isEmpty())
        return SaveToWAVInWorker(worker, textPath, wavPath, speech, markLines);
    // SaveToWAV fills the marks through the pointer; they stay empty if it records none.
    std::vector<int64_t> marks;
    SaveToWAV(textPath, wavPath, speech, markLines, &marks);
    return marks;
}

// Never below one, so the run always has at least one chunk at work.
int DefaultRunStages::chunksAtOnce() const { return std::max(1, QThread::idealThreadCount()); }

int RunStages::encode(const QString& wavPath, const QString& partPath, const QString& encoder) const {
    return WAVToMP3(wavPath, partPath, encoder);
}

void DefaultRunStages::join(const QStringList& parts, FinalFile& output) const { JoinParts(parts, output); }

}  // namespace tonalith
