#pragma once
// The conversion run: every listed workbook, in list order, from its text through chunks,
// speech and MP3 parts to one MP3 named after it. The run talks to whatever drives it (the
// window, the command-line tool, a test) through RunHost, and reaches the long stages through
// RunStages, so that each can be replaced where a test needs to. Its statements are named in
// runlines.h; the work itself is runwork.h's.

#include "conversion/finalfile.h"
#include "conversion/runhost.h"
#include "conversion/runreport.h"
#include "conversion/runstages.h"

#include <QString>
#include <QStringList>

namespace tonalith {

// The output path of a workbook: the workbook's name with its last extension replaced by
// ".mp3", in the chosen folder or next to the workbook.
QString OutputPathFor(const QString& workbookPath, const OutputChoice& output);

// The progress caption: "Processing file 1 of 3.. please wait patiently.. Escape stops the
// conversion..7".
QString ProgressCaption(int fileIndex, int itemCount, int stepCount);

// The Start button's run, statement by statement. Returns at once while a run is in progress.
// The run takes its plan from the host when it starts, sends the host its progress as it goes
// (never waiting for it) and hands the host its report at the end (RunObserver::runFinished).
// Called on the window's thread, the run works on a thread of its own and posts its progress to
// the window's thread, so that a dialog left open does not hold up speech or encoding. outputs
// holds the MP3s the run has put in place; runs that make up one (the command line's workbooks)
// share it.
void RunConversion(RunHost& host, const RunStages& stages, RunOutputs& outputs);
void RunConversion(RunHost& host, const RunStages& stages);
// The same with the program's own stages.
void RunConversion(RunHost& host);

}  // namespace tonalith
