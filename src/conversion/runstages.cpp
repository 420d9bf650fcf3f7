// The run's own stages: the spreadsheet engine's text, the chunking, the speech engine and
// the join.
#include "conversion/chunking.h"
#include "conversion/conversionrun.h"
#include "conversion/extraction.h"
#include "conversion/mp3.h"

#include "common/wait.h"
#include "voice/speak.h"


namespace tonalith {

RunStages DefaultRunStages() {
    RunStages stages;
    stages.extract = [](const QString& workbookPath, const QString& runFolder,
                        const std::function<void(const QString&)>& setBarText) {
        return ReturnDocumentString(workbookPath, runFolder, setBarText);
    };
    stages.cut = [](const QString& inputPath, int rate) {
        return RunAndWaitFor<int>([&] { return CutTextFileFSO(inputPath, rate); });
    };
    stages.speak = [](const QString& textPath, const QString& wavPath, const VoiceChoice& voice) {
        SaveToWAV(textPath, wavPath, SpeechSettings{voice.voiceIndex, voice.volume, voice.rate});
    };
    stages.join = [](const QStringList& parts, const QString& outputPath) { JoinParts(parts, outputPath); };
    return stages;
}

}  // namespace tonalith
