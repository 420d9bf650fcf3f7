#pragma once
// The conversion run: every listed workbook, in list order, from its text through chunks,
// speech and MP3 parts to one MP3 named after it. The run talks to whatever drives it (the
// window, the command-line tool, a test) through RunHost, and reaches the long stages through
// RunStages, so that each can be replaced where a test needs to.

#include "conversion/finalfile.h"
#include "conversion/runhost.h"
#include "conversion/runstages.h"

#include <QString>
#include <QStringList>

namespace tonalith {

// The output path of a workbook: the workbook's name with its last extension replaced by
// ".mp3", in the chosen folder or next to the workbook.
QString OutputPathFor(const QString& workbookPath, const OutputChoice& output);

// The progress caption: "Processing file 1 of 3.. please wait patiently.. Please do not click
// on anything..7".
QString ProgressCaption(int fileIndex, int itemCount, int stepCount);

// Why an MP3 holds only part of its workbook's text.
inline const QString CannotSpeakLanguage = QStringLiteral("the voice cannot speak this text's language");

// What the run shows at its end: "Done."; when some MP3s were written under a numbered name
// ("Book (2).mp3"), a blank line, a line that says why, and their paths one a line; when some
// workbooks got no MP3, a blank line, "No MP3 file was made for:" and each of their paths on a
// line of its own; when some MP3s leave out text the voice could not speak, a blank line, a line
// that says so with the reason, and each of their paths on a line of its own. Past the first 15
// paths of a list, one line counts the rest. Then, after a blank line, each line that tells of a
// workbook's formulas that could not be calculated.
QString DoneMessage(const QStringList& withoutMp3, const QStringList& partlySpoken = {},
                    const QStringList& renamed = {}, const QStringList& formulaLines = {});

// The Start button's run, statement by statement. Returns at once while a run is in progress.
// outputs holds the MP3s the run has put in place; runs that make up one (the command line's
// workbooks) share it.
void RunConversion(RunHost& host, const RunStages& stages, RunOutputs& outputs);
void RunConversion(RunHost& host, const RunStages& stages);
// The same with the program's own stages.
void RunConversion(RunHost& host);

}  // namespace tonalith
