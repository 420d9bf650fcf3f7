/*
 * Puts a run's plan and report into the words both the window and the command line show.
 * DistinctWorkbooks uses SameFileKey to collapse a list by real path. ResultsFolder finds where
 * the results went, and FailureText, SheetProblemText and NothingSpoken word a workbook's failures
 * and settle its outcome. DoneMessage sorts each WorkbookReport into lists that Closing joins
 * under fixed headings, with List capping each list. The functions keep no state and work only
 * from their arguments.
 */
#include "conversion/runreport.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/trap.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace tonalith {

// canonicalFilePath is empty for a path that names no existing file, so that path becomes its own
// key; two spellings of one missing file therefore stay apart.
QString SameFileKey(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

// Duplicates are dropped even when repeated is null. Example: "a", "./a", "a" naming one file
// gives distinct {"a"} and repeated {"a"}, since told stops the third listing from adding it
// again.
QStringList DistinctWorkbooks(const QStringList& listed, QStringList* repeated) {
    QStringList distinct;
    struct First {
        QString path;  // the path that listed the file first
        bool told = false;
    };
    QHash<QString, First> firsts;  // by real path
    for (const QString& path : listed) {
        const QString key = SameFileKey(path);
        const auto found = firsts.find(key);
        if (found == firsts.end()) {
            firsts.insert(key, First{path});
            distinct << path;
        } else if (repeated && !found->told) {
            found->told = true;
            *repeated << found->path;
        }
    }
    return distinct;
}

QString ResultsFolder(const RunReport& report) {
    QString folder;
    // With a folder chosen, that folder is the answer even when no MP3 was made there; otherwise
    // an empty report leaves folder empty.
    if (report.output.toFolder) {
        folder = CleanPath(report.output.folder);
    } else {
        const auto made = std::find_if(report.workbooks.begin(), report.workbooks.end(),
                                       [](const WorkbookReport& book) { return book.made(); });
        if (made != report.workbooks.end())
            folder = FolderOf(made->mp3Path);
        else if (!report.workbooks.empty())
            folder = FolderOf(report.workbooks.front().workbookPath);
    }
    // The size check keeps the root "/" whole; "/music//" becomes "/music".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The bare throw rethrows the exception being handled, so outside a catch block it ends the
// program through std::terminate. A Failure gives its own reason, and anything else goes to
// CurrentFailureDescription.
QString CurrentFailureReason() {
    try {
        throw;
    } catch (const Failure& failure) {
        return failure.reason();
    } catch (...) {
        return CurrentFailureDescription();
    }
}

QString FailureText(const RunFailure& failure) {
    if (!failure.reason.isEmpty())
        return failure.reason;
    switch (failure.kind) {
    case FailureKind::Unreadable: return QStringLiteral("it could not be read");
    case FailureKind::NoText: return QStringLiteral("it holds no text to speak");
    case FailureKind::Speech: return QStringLiteral("its text could not be spoken");
    case FailureKind::VoiceStoppedAnswering: return VoiceStoppedAnswering;
    case FailureKind::Encoding: return QStringLiteral("its speech could not be encoded");
    case FailureKind::Joining: return QStringLiteral("its parts could not be joined into one MP3");
    case FailureKind::ReplacesItself:
        return QStringLiteral("its MP3 would replace the file itself; it is left as it is");
    case FailureKind::Stopped: return QStringLiteral("the conversion was stopped");
    }
    // Reached only for a kind value outside the enum, which gets empty words.
    return {};
}

QString SheetProblemText(const SheetProblem& problem) {
    return QStringLiteral("sheet \"%1\" could not be read: %2").arg(problem.sheet, problem.reason);
}

// The two outcomes exclude each other: any unreadable sheet turns the workbook into an Unreadable
// failure whose reason joins every sheet's problem with "; ", and nothingToSay stays false.
void NothingSpoken(WorkbookReport& book) {
    if (book.unreadableSheets.empty()) {
        book.nothingToSay = true;
        return;
    }
    QStringList why;
    for (const SheetProblem& sheet : book.unreadableSheets)
        why << SheetProblemText(sheet);
    book.failures.push_back({FailureKind::Unreadable, why.join(QStringLiteral("; "))});
}

namespace {

// A message box grows with its lines and cannot scroll: past this many lines a list's rest is
// counted, so that its OK button stays on the screen.
constexpr qsizetype ListedAtMost = 15;

// An empty list adds no heading at all. Example: 20 lines gives the heading, 15 lines, then "...
// and 5 more.".
void List(QString& text, const QString& heading, const QStringList& lines) {
    if (lines.isEmpty())
        return;
    text += QStringLiteral("\r\n\r\n") + heading;
    for (const QString& line : lines.mid(0, ListedAtMost))
        text += QStringLiteral("\r\n") + line;
    if (lines.size() > ListedAtMost)
        text += QStringLiteral("\r\n... and %1 more.").arg(lines.size() - ListedAtMost);
}

// The order of the List calls is the order of the sections in the message; the defaulted lists let
// the bare-list DoneMessage leave them out.
QString Closing(const QStringList& withoutMp3, const QStringList& partlySpoken, const QStringList& renamed,
                const QStringList& withoutSheets, const QStringList& repeated, const QStringList& formulaLines,
                const QStringList& nothingToSay = {}, const QStringList& stopped = {}) {
    QString text = QStringLiteral("Done.");
    List(text, QStringLiteral("The conversion was stopped. Not converted:"), stopped);
    List(text,
         QStringLiteral("Saved under a numbered name, as the usual name was taken by a file this program did not "
                        "make or by another workbook of this run:"),
         renamed);
    List(text, QStringLiteral("No MP3 file was made for:"), withoutMp3);
    List(text,
         QStringLiteral("No MP3 file was made, as there was nothing to say (") + NothingToSay +
             QStringLiteral("), for:"),
         nothingToSay);
    // A voice passes over the letters of a script it does not know in silence: without this
    // the MP3 would pass for a whole one.
    List(text, QStringLiteral("Only part of the text was spoken (") + CannotSpeakLanguage + QStringLiteral(") for:"),
         partlySpoken);
    List(text, QStringLiteral("Converted without the sheets that could not be read:"), withoutSheets);
    List(text, QStringLiteral("Workbooks ") + ConvertedOnce + QLatin1Char(':'), repeated);
    // Formula lines are not capped at ListedAtMost.
    if (!formulaLines.isEmpty())
        text += QStringLiteral("\r\n\r\n") + formulaLines.join(QStringLiteral("\r\n"));
    return text;
}

}  // namespace

// Example: a count of 1 gives "Book.xlsx: 1 formula could not be calculated and is not spoken"; 3
// gives "formulas" and "are". An empty result tells DoneMessage to skip the line.
QString FormulasNotCalculatedLine(const QString& workbookPath, size_t count) {
    if (count == 0)
        return {};
    return QStringLiteral("%1: %2 %3 could not be calculated and %4 not spoken")
        .arg(FileNameOf(workbookPath))
        .arg(count)
        .arg(count == 1 ? QStringLiteral("formula") : QStringLiteral("formulas"),
             count == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

QString DoneMessage(const QStringList& withoutMp3, const QStringList& partlySpoken, const QStringList& renamed,
                    const QStringList& formulaLines) {
    return Closing(withoutMp3, partlySpoken, renamed, {}, {}, formulaLines);
}

QString DoneMessage(const RunReport& report) {
    QStringList withoutMp3, partlySpoken, renamed, withoutSheets, repeated, formulaLines, nothingToSay, stopped;
    // Formula lines and repeated listings are gathered before the outcome checks, so they appear
    // for every workbook. After that each workbook goes to exactly one of nothing to say, stopped,
    // or without an MP3, or else on to the lists for made MP3s.
    for (const WorkbookReport& book : report.workbooks) {
        // Formulas left out of the text are told whatever became of the workbook.
        if (const QString line = FormulasNotCalculatedLine(book.workbookPath, book.formulasNotCalculated);
            !line.isEmpty())
            formulaLines << line;
        if (book.listedTwice)
            repeated << book.workbookPath;
        if (book.nothingToSay) {
            nothingToSay << book.workbookPath;
            continue;
        }
        // Only a first failure of Stopped counts as stopped; a workbook that failed earlier for
        // another reason is listed as without an MP3.
        if (!book.made() && !book.failures.empty() && book.failures.front().kind == FailureKind::Stopped) {
            stopped << book.workbookPath;
            continue;
        }
        if (!book.made()) {
            withoutMp3 << book.workbookPath;  // why has been told as it happened
            continue;
        }
        if (book.numberedName)
            renamed << book.mp3Path;
        if (book.partlySpoken)
            partlySpoken << book.workbookPath;
        // Each unreadable sheet gets its own line, prefixed by the MP3's path.
        for (const SheetProblem& sheet : book.unreadableSheets)
            withoutSheets << book.mp3Path + QStringLiteral(": ") + SheetProblemText(sheet);
    }
    return Closing(withoutMp3, partlySpoken, renamed, withoutSheets, repeated, formulaLines, nothingToSay, stopped);
}

}  // namespace tonalith
