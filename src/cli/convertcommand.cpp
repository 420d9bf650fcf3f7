#include "cli/convertcommand.h"

#include "cli/batch.h"
#include "cli/clicommands.h"
#include "cli/console.h"
#include "cli/consoledialogs.h"
#include "cli/convertoptions.h"
#include "cli/progress.h"
#include "cli/stopgate.h"
#include "cli/voices.h"
#include "cli/workbookpaths.h"
#include "common/failure.h"
#include "common/folders.h"
#include "common/lifecycle.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/stopsignals.h"
#include "common/trap.h"
#include "conversion/encoder.h"
#include "conversion/readingsetting.h"
#include "conversion/runfolder.h"

#include <unistd.h>
#include <csignal>
#include <sstream>

namespace tonalith::cli {
namespace {

// While the tool runs, the program's messages come here instead of a window.
class InstalledDialogs {
public:
    explicit InstalledDialogs(Dialogs& dialogs) { installDialogs(&dialogs); }
    ~InstalledDialogs() { installDialogs(nullptr); }
};

// A chapter's start as H:MM:SS.mmm.
QString ChapterTime(uint32_t ms) {
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

int UsageError(std::ostream& err, const QString& error) {
    err << "tonalith-cli: " << error.toStdString() << "\n";
    return ExitUsage;
}

// A stop signal: no work thread goes on past its next checkpoint, the encoders are ended,
// and once nothing can make a new file any more the program ends at once, removing the run
// folders and every unfinished MP3 on its way out.
[[noreturn]] void Stop(int signalNumber, StopGate& gate, StopSignals& stopSignals, Console& console,
                       std::ostream& out) {
    gate.stop();
    console.clearBlock();
    console.line(QStringLiteral("Stopping: ending the conversions and removing their files..."));
    EndAllChildren();
    for (int waited = 0; waited < 50 && !gate.waitUntilQuiet(std::chrono::milliseconds(100)); ++waited)
        if (stopSignals.wait(0))
            break;  // asked twice: end now
    out.flush();
    EndProgramNow(128 + signalNumber);
}

}  // namespace

int ConvertCommand(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    QString error;
    const std::optional<ConvertOptions> options = ParseConvertOptions(arguments, &error);
    if (!options)
        return UsageError(err, error);
    if (options->help) {
        out << ConvertHelp().toStdString();
        return ExitOk;
    }

    StopSignals stopSignals;        // from here on Ctrl-C waits for the main loop below
    std::signal(SIGPIPE, SIG_IGN);  // a closed output pipe must not end the tool mid-run
    const bool terminal = ::isatty(STDERR_FILENO) == 1 && !options->quiet;
    Console console(err, out, terminal);
    StopGate gate;
    ConsoleDialogs dialogs(
        console, [&gate] { gate.checkpoint(); }, options->verbose);
    const InstalledDialogs installed(dialogs);

    QStringList voices;
    try {
        voices = VoiceNames();
    } catch (...) {
        console.line(QStringLiteral("Speech is not available: ") + CurrentFailureDescription());
        return ExitFailed;
    }
    const SpeechChoice stored = StoredSpeechChoice(voices);
    SpeechAndOutput settings{stored.voiceIndex, options->volume.value_or(stored.volume),
                             options->rate.value_or(stored.rate), options->outputDir,
                             options->reading.value_or(StoredSheetReading())};
    if (options->voice) {
        const std::optional<int> voice = FindVoice(*options->voice, voices, &error);
        if (!voice)
            return UsageError(err, QStringLiteral("--voice: ") + error);
        settings.voiceIndex = *voice;
    }
    try {
        FindEncoder();
    } catch (...) {
        console.line(CurrentFailureDescription());
        return ExitFailed;
    }

    RemoveAbandonedRunFolders();  // left by earlier runs that were killed outright

    if (!options->outputDir.isEmpty()) {
        // Made when missing, as an office suite's --outdir is; and tried once here, so that a
        // folder that takes no files is told once rather than once for every workbook.
        try {
            MakeFolderPath(options->outputDir);
        } catch (...) {
            console.line(CurrentFailureDescription());
            return ExitFailed;
        }
        QString reason;
        if (!FolderTakesNewFiles(options->outputDir, &reason)) {
            console.line(QStringLiteral("The output folder %1 cannot be written: %2").arg(options->outputDir, reason));
            return ExitFailed;
        }
    }

    // A folder scan can take long (a slow network share, a tree of millions of files): Ctrl-C
    // ends it at once, before anything was made.
    int scanSignal = 0;
    const WorkbookList list = ExpandWorkbookPaths(options->paths, [&] {
        if (scanSignal == 0)
            scanSignal = stopSignals.wait(0);
        return scanSignal != 0;
    });
    if (scanSignal != 0)
        return 128 + scanSignal;
    for (const QString& folder : list.emptyFolders)
        console.line(QStringLiteral("FAILED %1: the folder holds no files to convert").arg(folder));
    if (list.workbooks.isEmpty())
        return ExitFailed;
    // A workbook named twice (by any path to the same file) is converted once.
    QStringList repeated;
    const QStringList workbooks = DistinctWorkbooks(list.workbooks, &repeated);
    for (const QString& workbook : repeated)
        console.line(QStringLiteral("%1: %2").arg(workbook, ConvertedOnce));

    QStringList names;
    QList<qint64> sizes;
    for (const QString& workbook : workbooks) {
        names << FileNameOf(workbook);
        sizes << FileSizeOf(workbook);
    }
    const int total = static_cast<int>(workbooks.size());
    const qint64 startMs = NowMs();
    BatchProgress progress(names, sizes, startMs);
    const bool plainLines = !terminal && !options->quiet;
    Batch::Events events;
    events.started = [&](int book) {
        if (plainLines)
            console.line(QStringLiteral("[%1/%2] converting %3").arg(book + 1).arg(total).arg(workbooks[book]));
    };
    events.verbose = options->verbose;
    events.finished = [&](int book, const BatchOutcome& outcome) {
        const WorkbookReport& report = outcome.report;
        // Formulas left out of the text are told whatever became of the workbook.
        if (const QString line = FormulasNotCalculatedLine(report.workbookPath, report.formulasNotCalculated);
            !line.isEmpty())
            console.line(line);
        if (report.nothingToSay) {
            console.line(QStringLiteral("NOTHING TO SAY %1: %2; no MP3 was made").arg(workbooks[book], NothingToSay));
            return;
        }
        if (!outcome.made()) {
            console.line(QStringLiteral("FAILED %1: %2").arg(workbooks[book], outcome.problems.value(0)));
            for (qsizetype i = 1; i < outcome.problems.size(); ++i)
                console.line(QStringLiteral("  also: %1").arg(outcome.problems[i]));
            return;
        }
        console.output(outcome.outputPath);
        if (report.partlySpoken)
            console.line(QStringLiteral("PARTLY SPOKEN %1: %2; %3 holds only what it could speak")
                             .arg(workbooks[book], CannotSpeakLanguage, outcome.outputPath));
        for (const SheetProblem& sheet : report.unreadableSheets)
            console.line(QStringLiteral("PARTLY CONVERTED %1: %2; %3 holds the other sheets")
                             .arg(workbooks[book], SheetProblemText(sheet), outcome.outputPath));
        if (plainLines)
            console.line(QStringLiteral("[%1/%2] made %3").arg(book + 1).arg(total).arg(outcome.outputPath));
        if (options->verbose) {
            console.line(QStringLiteral("Chapters of %1:").arg(outcome.outputPath));
            for (const Chapter& chapter : report.chapters)
                console.line(QStringLiteral("  %1  %2").arg(ChapterTime(chapter.startMs), chapter.title));
        }
    };

    if (const int signalNumber = stopSignals.wait(0))
        return 128 + signalNumber;  // stopped before any work began: nothing to clean up
    Batch batch(workbooks, settings, options->jobs, gate, progress, events);
    batch.start();
    qint64 drawnMs = -1;
    // Without a terminal (a log, a pipe) the overall line is written now and then, so that a
    // long run shows it is alive and how far it has come.
    constexpr qint64 PlainLineMs = 30000;
    qint64 plainMs = startMs;
    while (!batch.waitDone(0)) {
        if (const int signalNumber = stopSignals.wait(100))
            Stop(signalNumber, gate, stopSignals, console, out);
        if (terminal && NowMs() - drawnMs >= 250) {
            drawnMs = NowMs();
            console.setBlock(progress.lines(drawnMs));
        }
        if (plainLines && NowMs() - plainMs >= PlainLineMs) {
            plainMs = NowMs();
            console.line(progress.lines(plainMs).value(0));
        }
    }
    console.clearBlock();

    int made = 0;
    int partlySpoken = 0;
    int nothingToSay = 0;
    bool sheetsLeftOut = false;
    for (const BatchOutcome& outcome : batch.outcomes()) {
        made += outcome.made() ? 1 : 0;
        nothingToSay += outcome.report.nothingToSay ? 1 : 0;
        partlySpoken += outcome.partlyConverted() ? 1 : 0;
        sheetsLeftOut = sheetsLeftOut || (outcome.made() && !outcome.report.unreadableSheets.empty());
    }
    const int failed = total - made - nothingToSay + static_cast<int>(list.emptyFolders.size());
    if (!options->quiet)
        console.line(
            QStringLiteral("%1 of %2 %3 converted%4%5%6 in %7.")
                .arg(made - partlySpoken)
                .arg(total)
                .arg(total == 1 ? QStringLiteral("workbook") : QStringLiteral("workbooks"))
                .arg(partlySpoken > 0 ? (sheetsLeftOut ? QStringLiteral(", %1 partly converted")
                                                       : QStringLiteral(", %1 partly spoken"))
                                            .arg(partlySpoken)
                                      : QString())
                .arg(nothingToSay > 0 ? QStringLiteral(", %1 with nothing to say").arg(nothingToSay) : QString())
                .arg(failed > 0 ? QStringLiteral(", %1 failed,").arg(failed)
                                : (partlySpoken + nothingToSay > 0 ? QStringLiteral(",") : QString()))
                .arg(Duration((NowMs() - startMs) / 1000.0)));
    // A workbook with nothing to say got no MP3: a script waiting for one is told.
    return failed == 0 && partlySpoken == 0 && nothingToSay == 0 ? ExitOk : ExitFailed;
}

int VoicesCommand(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    if (arguments == QStringList{QStringLiteral("--help")} || arguments == QStringList{QStringLiteral("-h")}) {
        out << "Usage: tonalith-cli voices\n\n"
               "Lists the installed voices, one a line: the number that --voice takes (the window's list\n"
               "position, counted from 0), a tab, and the voice's name.\n"
               "  tonalith-cli voices | grep -i english\n";
        return ExitOk;
    }
    if (!arguments.isEmpty() && arguments != QStringList{QStringLiteral("--")})  // "--" as in every command
        return UsageError(err, QStringLiteral("voices takes no arguments"));
    QStringList names;
    try {
        names = VoiceNames();
    } catch (...) {
        err << "tonalith-cli: Speech is not available: " << CurrentFailureDescription().toStdString() << "\n";
        return ExitFailed;
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        out << i << '\t' << names[i].toStdString() << '\n';
    out.flush();
    return ExitOk;
}

int RunTool(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    const QString command = arguments.value(0);
    if (command == QLatin1String("convert"))
        return ConvertCommand(arguments.mid(1), out, err);
    if (command == QLatin1String("voices"))
        return VoicesCommand(arguments.mid(1), out, err);
    if (command == QLatin1String("sheets") || command == QLatin1String("text"))
        return Run(arguments, out, err);

    // The usage of every command: the others' lines, then these.
    std::ostringstream others, ignored;
    Run({QStringLiteral("--help")}, others, ignored);
    const bool asked = command == QLatin1String("--help") || command == QLatin1String("-h");
    std::ostream& to = asked ? out : err;
    if (!asked && !command.isEmpty())
        to << "Unknown command " << command.toStdString() << ".\n";
    to << others.str() << "  tonalith-cli convert [options] PATH...\n"
       << "  tonalith-cli voices\n"
       << "Run tonalith-cli convert --help for the converter's options.\n";
    return asked ? ExitOk : ExitUsage;
}

}  // namespace tonalith::cli
