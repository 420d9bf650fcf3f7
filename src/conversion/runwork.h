#pragma once
// One run from the busy pointer to the removal of its folder, working from its plan alone. It
// owns its progress and tells its observer every change; the chunks of a workbook are spoken
// and encoded side by side as tasks of a group, while every numbered statement runs on the
// run's own thread.

#include "common/trap.h"
#include "conversion/chapters.h"
#include "conversion/finalfile.h"
#include "conversion/runfolder.h"
#include "conversion/runhost.h"
#include "conversion/runlines.h"
#include "conversion/runreport.h"
#include "conversion/runshare.h"
#include "conversion/runstages.h"
#include "voice/speak.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tonalith {

class RunWork {
public:
    // control, when given, may stop the run or add workbooks to it while it goes on.
    RunWork(RunObserver& observer, const RunStages& stages, RunOutputs& outputs, Trap& trap, RunPlan plan,
            RunControl* control = nullptr);
    void run();

private:
    struct Chunk {
        int number = 0;
        QString text, wav, part;
        std::vector<int64_t> markLines;
        std::vector<int64_t> marks;
        bool encodeStarted = false;
    };

    template <typename Statement>
    bool at(RunLine line, Statement&& statement) {
        return m_trap.at(line, std::forward<Statement>(statement));
    }
    QString file(const QString& name) const { return m_folder ? m_folder->file(name) : QString(); }
    int bookIndex() const { return m_progress.workbook - 1; }
    bool stopRequested() const { return m_control && m_control->stopRequested(); }
    // Appends the workbooks handed over since the last look to the plan; true when there were any.
    bool takeAddedWorkbooks();

    // What the run shows; each tells the observer when something changed.
    void show();
    void showBusy(bool busy);
    void showCaption(const QString& caption);
    void showStepCaption();
    void showShare();
    void tick() { ++m_stepCount; }

    void workbook(int number, WorkbookReport& book);
    void convert(WorkbookReport& book);
    bool speakAndEncode(std::vector<Chunk>& chunks, WorkbookReport& book);
    void place(WorkbookReport& book, const QString& outputPath, const QStringList& parts, const ChapterPlan& plan);
    template <typename KeepingWhy>
    QString join(const QStringList& parts, FinalFile& final, const KeepingWhy& keepingWhy);
    const VoiceCoverage& coverage();

    RunObserver& m_observer;
    const RunStages& m_stages;
    RunOutputs& m_outputs;
    Trap& m_trap;
    RunPlan m_plan;  // its workbooks grow by those added while the run goes on
    RunControl* const m_control;
    RunShare m_share;
    std::optional<VoiceCoverage> m_coverage;
    RunProgress m_progress;
    RunProgress m_shown;  // as the observer was last told
    bool m_told = false;
    qint64 m_shareShownMs = 0;
    RunReport m_report;
    std::unique_ptr<RunFolder> m_folder;
    int m_stepCount = 0;
};

// A steady clock in milliseconds, for the share and the time left.
qint64 RunClockMs();
// The failure being thrown, of the kind given unless the speech worker stopped answering; call
// inside a catch block.
RunFailure CurrentRunFailure(FailureKind kind);

}  // namespace tonalith
