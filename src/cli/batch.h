#pragma once
// A batch of workbooks converted by several work threads at once, each workbook by the
// window's own conversion run (RunConversion) over a HeadlessHost, in a private run folder of
// its own. Workbooks are taken in order; one whose MP3 path an earlier workbook also writes
// waits for that one, so the last in order wins as it does in the window. The chunks of every
// workbook at work share the batch's workers (--jobs): no more chunks are spoken or encoded at
// once than there are workers.

#include "cli/headlesshost.h"
#include "cli/progress.h"
#include "cli/stopgate.h"
#include "cli/workerslots.h"
#include "common/taskgroup.h"
#include "conversion/conversionrun.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tonalith::cli {

struct BatchOutcome {
    WorkbookReport report;  // what the run says became of the workbook
    QString outputPath;     // the MP3 written (its usual path when none was)
    QStringList problems;   // what went wrong, in order; the first is the reason it failed
    bool made() const { return report.made(); }
    // Made, but holding less than the workbook's text.
    bool partlyConverted() const { return report.partlyConverted(); }
};

// A steady clock in milliseconds, for the progress estimates.
qint64 NowMs();

class Batch {
public:
    struct Events {
        std::function<void(int book)> started;
        std::function<void(int book, const BatchOutcome&)> finished;
        // A failed workbook's problems hold, after its reason, every message told about it.
        bool verbose = false;
    };

    Batch(QStringList workbooks, SpeechAndOutput settings, int jobs, StopGate& gate, BatchProgress& progress,
          Events events);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Starts the work threads, as tasks of the batch's group; made, started and waited for on
    // one thread.
    void start();
    // Waits up to ms milliseconds; true once every workbook is done. A failure of a work thread
    // (none is expected: each workbook's run reports its own) is thrown again here.
    bool waitDone(int ms);
    // Valid once waitDone has returned true.
    const std::vector<BatchOutcome>& outcomes() const { return m_outcomes; }

private:
    void work();
    void convert(int book);
    void finish(int book, const BatchOutcome& outcome);
    class BookStages;

    const QStringList m_workbooks;
    const SpeechAndOutput m_settings;
    const int m_jobs;
    StopGate& m_gate;
    BatchProgress& m_progress;
    const Events m_events;
    const DefaultRunStages m_stages;
    QStringList m_outputs;
    RunOutputs m_runOutputs;  // the MP3s the batch has put in place
    WorkerSlots m_slots;

    std::atomic<int> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<bool> m_done;
    std::vector<BatchOutcome> m_outcomes;
    TaskGroup m_workers;  // last, so that it ends (and waits for its threads) first
};

}  // namespace tonalith::cli
