#pragma once
// The RunHost of one workbook converted without a window: a list of one workbook, the output
// folder of the command line, the chosen voice, rate and volume. The run's own progress is not
// shown: the batch shows its own measure over every workbook at work (progress.h). Every call
// first passes the stop gate.

#include "cli/stopgate.h"
#include "conversion/conversionrun.h"
#include "conversion/runhost.h"

#include <thread>

namespace tonalith::cli {

struct SpeechAndOutput {
    int voiceIndex = -1;
    int volume = 100;
    int rate = 0;
    QString outputDir;  // empty: next to the workbook
    SheetReading reading = SheetReading::AsShown;
};

class HeadlessHost final : public RunHost {
public:
    HeadlessHost(QString workbookPath, SpeechAndOutput settings, StopGate& gate)
        : m_path(std::move(workbookPath)), m_settings(std::move(settings)), m_gate(gate) {}

    bool isSaving() override;
    void setSaving(bool saving) override;
    int workbookCount() override;
    QString workbookPath(int number) override;
    OutputChoice outputChoice() override;
    SpeechSettings speechSettings() override;
    SheetReading sheetReading() override;
    void progressChanged(const RunProgress& progress) override;
    void runFinished(const RunReport& report) override;

    // What the run said became of the workbook; no workbook in it when the run did not get that
    // far.
    const RunReport& report() const { return m_report; }

private:
    RunReport m_report;
    const QString m_path;
    const SpeechAndOutput m_settings;
    StopGate& m_gate;
    // A host serves one conversion, on the thread that made it.
    const std::thread::id m_thread = std::this_thread::get_id();
    bool m_saving = false;
};

// Where the run puts a workbook's MP3 under these settings.
QString OutputPathOf(const QString& workbookPath, const QString& outputDir);

}  // namespace tonalith::cli
