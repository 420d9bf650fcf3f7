#include "conversion/runstages.h"

#include "common/wait.h"
#include "conversion/chunking.h"
#include "conversion/extraction.h"
#include "conversion/join.h"

namespace tonalith {

bool DefaultRunStages::extract(const QString& workbookPath, const QString& runFolder,
                               const std::function<void(const QString&)>& setProgressText) const {
    return ReturnDocumentString(workbookPath, runFolder, setProgressText);
}

int DefaultRunStages::cut(const QString& inputPath, int rate) const {
    return RunAndWaitFor<int>([&] { return CutTextFileFSO(inputPath, rate); });
}

void DefaultRunStages::speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech) const {
    SaveToWAV(textPath, wavPath, speech);
}

void DefaultRunStages::join(const QStringList& parts, const QString& outputPath) const { JoinParts(parts, outputPath); }

}  // namespace tonalith
