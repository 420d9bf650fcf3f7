#pragma once
// The conversion run: every listed workbook, in list order, from its text through chunks,
// speech and MP3 parts to one MP3 named after it. The run talks to whatever drives it (the
// window, the command-line tool, a test) through RunHost, and reaches the long stages through
// RunStages, so that each can be replaced where a test needs to.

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

// What the run shows at its end: "Done.", and when some workbooks got no MP3, a blank line,
// "No MP3 file was made for:" and each of their paths on a line of its own; past the first 15
// paths, one line counts the rest.
QString DoneMessage(const QStringList& withoutMp3);

// The Start button's run, statement by statement. Returns at once while a run is in progress.
void RunConversion(RunHost& host, const RunStages& stages);
// The same with the program's own stages.
void RunConversion(RunHost& host);

}  // namespace tonalith
