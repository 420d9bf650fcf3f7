#include "conversion/conversionrun.h"

#include "common/dialogs.h"
#include "common/failure.h"
#include "common/folders.h"
#include "common/paths.h"
#include "common/trap.h"
#include "common/wait.h"
#include "conversion/mainthreadobserver.h"
#include "conversion/runlines.h"
#include "conversion/runwork.h"

#include <QCoreApplication>

#include <optional>

namespace tonalith {

QString OutputPathFor(const QString& workbookPath, const OutputChoice& output) {
    const QString baseName = StripExtension(FileNameOf(workbookPath));
    // FolderOf keeps its trailing "/", so this provisional path holds a doubled one.
    QString outputPath = ShortPathOf(FolderOf(workbookPath)) + QLatin1Char('/') + baseName + QStringLiteral(".mp3");
    if (output.toFolder)
        outputPath = CleanPath(output.folder + QLatin1Char('/') + FileNameOf(outputPath));
    else if (output.besideWorkbook)
        outputPath = CleanPath(FolderOf(workbookPath) + QLatin1Char('/') + FileNameOf(outputPath));
    return outputPath;
}

QString ProgressCaption(int fileIndex, int itemCount, int stepCount) {
    return QStringLiteral("Processing file ") + QString::number(fileIndex) + QStringLiteral(" of ") +
           QString::number(itemCount) + QStringLiteral(".. please wait patiently.. Escape stops the conversion..") +
           QString::number(stepCount);
}

namespace {

// The plan, from the list and the controls as they are at Start.
RunPlan TakePlan(RunHost& host) {
    RunPlan plan;
    QStringList listed;
    const int count = host.workbookCount();
    for (int i = 1; i <= count; ++i)
        listed << host.workbookPath(i);
    plan.workbooks = DistinctWorkbooks(listed, &plan.repeated);
    plan.output = host.outputChoice();
    plan.speech = host.speechSettings();
    plan.reading = host.sheetReading();
    if (const std::optional<VoiceToken> voice = ListedVoiceAt(plan.speech.voiceIndex)) {
        plan.voiceName = voice->description;
        plan.speech.voiceId = voice->id;
    }
    return plan;
}

}  // namespace

void RunConversion(RunHost& host, const RunStages& stages, RunOutputs& outputs) {
    Trap trap(Literal::PushButton1_Click);
    if (trap.value(RunLine::CheckNotRunning, false, [&] { return host.isSaving(); }))
        return;
    trap.at(RunLine::MarkRunning, [&] { host.setSaving(true); });
    enum class Stop { None, NoFolder, ClosedFolder, NoFiles } stop = Stop::None;
    QString closedReason;
    RunPlan plan;
    trap.at(RunLine::TakePlan, [&] {
        plan = TakePlan(host);
        if (plan.workbooks.isEmpty())
            stop = Stop::NoFiles;
    });
    if (stop == Stop::None)
        trap.at(RunLine::CheckOutputFolder, [&] {
            const OutputChoice& output = plan.output;
            if (!IsFolder(output.folder) && !output.besideWorkbook)
                stop = Stop::NoFolder;
            // A folder that takes no files would fail every workbook, each with its own report.
            else if (output.toFolder && !FolderTakesNewFiles(output.folder, &closedReason))
                stop = Stop::ClosedFolder;
        });
    if (stop == Stop::None) {
        try {
            if (OnMainThread() && QCoreApplication::instance()) {
                // The run works on a thread of its own and tells the window through its thread:
                // the window's events, a modal dialog's included, never hold up speech or encoding.
                MainThreadObserver observer(host);
                RunControl* control = host.control();
                RunAndWait([&] { RunWork(observer, stages, outputs, trap, std::move(plan), control).run(); });
            } else {
                RunWork(host, stages, outputs, trap, std::move(plan), host.control()).run();
            }
        } catch (const Stopped&) {
            // Called off: the MP3s put in place stay, and nothing half-made was left behind.
        }
    } else if (stop == Stop::NoFolder) {
        trap.at(RunLine::NoFolder,
                [&] { tell(QStringLiteral("Folder does not exist. Please select another folder.")); });
    } else if (stop == Stop::ClosedFolder) {
        trap.at(RunLine::NoFolder, [&] {
            tell(QStringLiteral("Folder cannot be written (%1). Please select another folder.").arg(closedReason));
        });
    } else {
        trap.at(RunLine::NoFiles, [&] { tell(QStringLiteral("No files added.")); });
    }
    trap.at(RunLine::MarkIdle, [&] { host.setSaving(false); });
}

void RunConversion(RunHost& host, const RunStages& stages) {
    RunOutputs outputs;
    RunConversion(host, stages, outputs);
}

void RunConversion(RunHost& host) {
    const DefaultRunStages stages;
    RunConversion(host, stages);
}

}  // namespace tonalith
