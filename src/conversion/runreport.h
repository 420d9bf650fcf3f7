#pragma once
// What a run works from and what it gives back. The plan is taken from the window or the
// command line when the run starts and never read from them again; the report says, workbook by
// workbook, what became of each. The window and the command-line tool put the report into their
// own words through the functions here, so that one wording serves both.

#include "conversion/id3tag.h"
#include "spreadsheet/sheetreading.h"
#include "voice/speak.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tonalith {

// Where the MP3s go. With neither choice set, a workbook's MP3 stays beside the workbook.
struct OutputChoice {
    bool toFolder = false;       // into `folder`
    bool besideWorkbook = true;  // next to each workbook
    QString folder;
};

// Everything a run works from, fixed when it starts.
struct RunPlan {
    QStringList workbooks;  // in list order, each file once
    QStringList repeated;   // those that were listed more than once, converted once all the same
    OutputChoice output;
    SpeechSettings speech{0, 100, 0};
    QString voiceName;  // the voice the tags name
    SheetReading reading = SheetReading::AsShown;
};

// What tells files apart: the real path (links and "." or ".." resolved), or for a path that names
// no file, the path itself. Two paths with the same key name the same file.
QString SameFileKey(const QString& path);

// Collapses workbooks listed more than once (the same file, by its real path, whatever path
// named it) into their first place in the list; *repeated receives each of them once.
QStringList DistinctWorkbooks(const QStringList& listed, QStringList* repeated);

// Why a workbook got no MP3, or only part of one.
enum class FailureKind {
    Unreadable,             // the workbook could not be read at all
    NoText,                 // it was read but gave nothing to speak
    Speech,                 // a chunk could not be spoken
    VoiceStoppedAnswering,  // the speech worker stopped answering and was ended
    Encoding,               // a chunk could not be encoded
    Joining,                // the parts could not be joined or the MP3 not put in place
    ReplacesItself,         // its MP3 would replace the workbook itself
    Stopped,                // the run was stopped before it got that far
};

struct RunFailure {
    FailureKind kind = FailureKind::Unreadable;
    QString reason;  // as told, or empty: the kind's own words stand then
};

// A sheet that could not be read; the other sheets were converted.
struct SheetProblem {
    QString sheet;
    QString reason;
};

struct WorkbookReport {
    QString workbookPath;
    QString mp3Path;            // the MP3 put in place; empty when none was made
    bool numberedName = false;  // "Book (2).mp3": the usual name was taken
    bool partlySpoken = false;  // the voice passed over text in a script it cannot speak
    bool listedTwice = false;   // listed more than once, converted once
    // Read, but no sheet holds anything to say: no MP3, as a silent one would pass for speech.
    bool nothingToSay = false;
    std::vector<SheetProblem> unreadableSheets;
    std::vector<RunFailure> failures;  // the first one is why no MP3 was made
    std::vector<Chapter> chapters;
    size_t formulasNotCalculated = 0;  // formula cells left out of the text: no result, none calculated

    bool made() const { return !mp3Path.isEmpty(); }
    // An MP3 that holds less than its workbook's text.
    bool partlyConverted() const { return made() && (partlySpoken || !unreadableSheets.empty()); }
};

struct RunReport {
    OutputChoice output;                    // the plan's, as it was at Start
    std::vector<WorkbookReport> workbooks;  // in the plan's order
};

// Where a run's results went, for the way to them: the plan's output folder, or beside the
// workbooks the folder of the first MP3 made (of the first workbook when none was made). No
// trailing "/" but for the root; empty when the run had no workbook.
QString ResultsFolder(const RunReport& report);

// Why an MP3 holds only part of its workbook's text.
inline const QString CannotSpeakLanguage = QStringLiteral("the voice cannot speak this text's language");
// A workbook listed more than once.
inline const QString ConvertedOnce = QStringLiteral("listed more than once, converted once");
// A workbook read whole whose sheets hold nothing to say.
inline const QString NothingToSay = QStringLiteral("no sheet holds anything to say");
// Why a workbook's speech was given up.
inline const QString VoiceStoppedAnswering = QStringLiteral("the voice stopped answering");

// The reason of whatever is being thrown (Failure::reason); call inside a catch block.
QString CurrentFailureReason();

// What becomes of a workbook none of whose sheets gave anything to say: when some sheets could
// not be read it failed, for those; otherwise it has nothing to say. Either way no MP3 is made.
void NothingSpoken(WorkbookReport& book);

// A failure in words: its reason, or the kind's own words when none was told.
QString FailureText(const RunFailure& failure);
// "sheet "Totals" could not be read: the file is damaged".
QString SheetProblemText(const SheetProblem& problem);

// What the window shows at a run's end: "Done."; then, each after a blank line with its heading,
// the workbooks a stop left unconverted, the MP3s written under a numbered name, the workbooks
// that got no MP3 (with why), those with nothing to say, the MP3s that leave out text the voice
// could not speak, the MP3s made without some sheets (which ones and why), and the workbooks
// listed more than once. Past the first 15 lines of a list, one line counts the rest. Then,
// after a blank line, a line for each workbook with formulas that could not be calculated.
QString DoneMessage(const RunReport& report);
// The same from bare lists of paths, for workbooks whose reasons were told already.
QString DoneMessage(const QStringList& withoutMp3, const QStringList& partlySpoken = {},
                    const QStringList& renamed = {}, const QStringList& formulaLines = {});

// What the user is told of a workbook's formulas that could not be calculated, e.g.
// "Budget.xlsx: 3 formulas could not be calculated and are not spoken"; empty for none.
QString FormulasNotCalculatedLine(const QString& workbookPath, size_t count);

}  // namespace tonalith
