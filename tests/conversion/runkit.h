#pragma once
// Helpers for the run's tests: a driver that records what the run shows, stand-in stages
// (the workbook's own bytes as its text, a tone of fixed length as its speech), WAV files and
// an MPEG frame counter.

#include "common/process.h"
#include "conversion/conversionrun.h"
#include "conversion/mpegframes.h"
#include "conversion/runhost.h"
#include "conversion/runstages.h"
#include "support/stageswith.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

namespace tonalith::testkit {

class FakeHost : public RunHost {
public:
    QStringList items;
    bool opt1 = false;
    bool opt2 = true;
    QString folder;
    bool saving = false;
    // As the run last sent it, and every change it sent, in order.
    RunProgress progress;
    QList<RunProgress> sent;
    // Shorthands for the last progress sent: the busy pointer, the bar's value and caption.
    bool busy = false;
    double value = 0;
    QString text = QStringLiteral("Progress Bar");
    QStringList texts;     // every caption the bar showed, in order
    QList<double> values;  // every value the bar showed, in order
    int voice = 0, vol = 100, speed = 0;
    // Called whenever the bar shows another caption (after it is recorded).
    std::function<void(const QString&)> onText;

    bool isSaving() override { return saving; }
    void setSaving(bool s) override { saving = s; }
    int workbookCount() override { return static_cast<int>(items.size()); }
    QString workbookPath(int number) override;
    OutputChoice outputChoice() override { return OutputChoice{opt1, opt2, folder}; }
    SpeechSettings speechSettings() override { return SpeechSettings{voice, vol, speed}; }
    void progressChanged(const RunProgress& changed) override;
    // Keeps the report, then shows the closing message as every driver does.
    void runFinished(const RunReport& finished) override;
    RunReport report;  // the last run's
    // The workbooks of the last run that got an MP3, in order.
    std::vector<WorkbookReport> made() const;
};

// A driver that keeps the report rather than showing it.
class ReportingHost final : public FakeHost {
public:
    void runFinished(const RunReport& finished) override { report = finished; }
};

// A workbook whose "text" (for the stand-in extraction) is `lines` lines.
QString Workbook(const QString& folder, const QString& name, int lines = 3);

// 22,050 Hz, 16-bit, mono PCM: a tone of the given length.
QByteArray ToneWav(double seconds);

struct StandInCalls {
    std::atomic<int> extract{0};
    std::atomic<int> speak{0};
    std::atomic<int> join{0};
};

// Stand-in stages: the workbook file's bytes become the gathered text, the real chunking cuts
// it, each chunk is "spoken" as a tone of `secondsPerChunk` (where lines begin in it is not
// known), the real join joins.
class StandInStages final : public RunStages {
public:
    explicit StandInStages(StandInCalls* calls = nullptr, double secondsPerChunk = 0.3)
        : m_calls(calls), m_seconds(secondsPerChunk) {}
    Extraction extract(const QString& workbookPath, const QString& runFolder,
                       const std::function<void(const QString&)>& setProgressText,
                       SheetReading reading = SheetReading::AsShown) const override;
    int cut(const QString& inputPath, int rate) const override;
    std::vector<int64_t> speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech,
                               const std::vector<int64_t>& markLines) const override;
    void join(const QStringList& parts, FinalFile& output) const override;

private:
    StandInCalls* const m_calls;
    const double m_seconds;
};

// Passes every start on to the real runner and records what was started.
class RecordingRunner final : public ProcessRunner {
public:
    RecordingRunner();
    ~RecordingRunner() override;
    std::unique_ptr<ChildProcess> start(const QString& program, const QStringList& arguments, QString* error) override;
    QList<QStringList> starts;  // program, then its arguments; read once the run is over
    // The starts of one program (by its file name), in order.
    QList<QStringList> startsOf(const QString& programName) const;

private:
    ProcessRunner& m_real;
    std::mutex m_mutex;  // chunks start their children from threads of their own
};

QByteArray ReadFile(const QString& path);
// Folders named tonalith-* in TEMP: run folders that were left behind.
QStringList RunFoldersInTemp();

}  // namespace tonalith::testkit
