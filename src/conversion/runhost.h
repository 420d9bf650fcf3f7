#pragma once
// What the conversion run asks of whatever drives it (the window, the command-line tool or a
// test), and what it tells it. The run asks for its plan once, when it starts, on the thread
// that starts it: changes made meanwhile do not reach the run. While it works it owns its
// progress and sends every change to the host as a notification that never waits; only the
// closing message, which the user must answer, is waited for.

#include "common/dialogs.h"
#include "conversion/runreport.h"
#include "voice/speak.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <utility>

namespace tonalith {

// What a driver may ask of a run while it goes on, from its own thread: to stop, and to take
// more workbooks at the end of its plan. The run looks at it between its steps: a stop ends the
// speaking and encoding at work at once and keeps the MP3s already made; workbooks handed over
// are converted after those of the plan, in the order given.
class RunControl {
public:
    void requestStop() { m_stopRequested.store(true); }
    bool stopRequested() const { return m_stopRequested.load(); }

    void addWorkbooks(const QStringList& paths) {
        const std::lock_guard lock(m_mutex);
        m_added += paths;
    }
    // The workbooks handed over since the last call, in order.
    QStringList takeAddedWorkbooks() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_added, {});
    }

private:
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_mutex;
    QStringList m_added;
};

// Where the run is and what it shows, in its own words; the window maps it to its bar, pointer
// and title, the command line to its lines.
struct RunProgress {
    bool busy = false;  // work in progress (the window's busy pointer)
    // The bar: its value (values above 100 are taken) and its caption.
    double value = 0;
    QString caption = QStringLiteral("Progress Bar");
    // How much of the plan's text has been spoken and encoded (0 to 1), and the seconds still
    // to go at the pace so far (negative while there is too little to go by).
    double share = 0;
    double secondsLeft = -1;
    // The workbook at work (from 1; 0 before the first and after the last) of how many, and the
    // chunk of it started last (from 1; 0 before its speech) of how many.
    int workbook = 0;
    int workbookCount = 0;
    int chunk = 0;
    int chunkCount = 0;

    bool operator==(const RunProgress&) const = default;
};

// What the run tells while it works, on the thread it works on.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The run's progress has changed. Never waits: a run on a thread of its own posts it to the
    // host's thread, in order.
    virtual void progressChanged(const RunProgress& progress) = 0;

    // The run is over: what became of each workbook. Waited for (the closing message is
    // answered before the run removes its folder). Unless the driver says it otherwise, the
    // closing message tells it.
    virtual void runFinished(const RunReport& report) { tell(DoneMessage(report)); }
};

class RunHost : public RunObserver {
public:
    // The busy flag that keeps a second run out; asked and set on the thread that starts the run.
    virtual bool isSaving() = 0;
    virtual void setSaving(bool saving) = 0;

    // The plan, read once when the run starts.
    virtual int workbookCount() = 0;
    // The full path of workbook `number` (from 1). Throws Failure when there is no such workbook.
    virtual QString workbookPath(int number) = 0;
    virtual OutputChoice outputChoice() = 0;
    virtual SpeechSettings speechSettings() = 0;
    // What the driver may ask of the run meanwhile; null for a run nobody stops or adds to. Read
    // once when the run starts, and kept until it ends.
    virtual RunControl* control() { return nullptr; }
    // How the sheets are read; as they show unless the host offers the choice.
    virtual SheetReading sheetReading() { return SheetReading::AsShown; }
};

}  // namespace tonalith
