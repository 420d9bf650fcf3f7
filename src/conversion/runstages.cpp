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

std::vector<int64_t> DefaultRunStages::speak(const QString& textPath, const QString& wavPath,
                                             const SpeechSettings& speech,
                                             const std::vector<int64_t>& markLines) const {
    std::vector<int64_t> marks;
    SaveToWAV(textPath, wavPath, speech, markLines, &marks);
    return marks;
}

void DefaultRunStages::join(const QStringList& parts, FinalFile& output) const { JoinParts(parts, output); }

}  // namespace tonalith
