#pragma once
// The example workbooks in the program folder's Samples folder. Start-up records which files
// the folder holds (the scrambled setting "Snapshot"); the "Load Sample/Example Files" button
// adds the recorded files that still exist and are not listed yet.
//
// An installed program folder is read-only, so a sample's MP3 could not be saved beside it. The
// record therefore names each sample's copy in the user's own Samples folder, and the button
// copies a sample there when it loads it and the copy is missing. The program folder's files
// are only ever read.

#include "inputlist.h"

#include <QString>

namespace tonalith {

// The program folder + "/Samples": the installed samples.
QString SamplesFolder();
// The user's own Samples folder (the application data folder + "/Samples"), where the loaded
// samples are copied.
QString UserSamplesFolder();

// Stores the paths of the user's copies of every openable file in the Samples folder, joined by
// "|", scrambled under "Snapshot". An empty or missing folder stores the empty text.
void RecordSampleFiles();

// Appends each recorded sample that exists (copying it from the Samples folder into the user's
// own when the copy is missing) and is not in the list (exact comparison), asks whether to open
// the user's Samples folder (every time, also when nothing was added) and opens it on Yes.
// Failures, a copy that cannot be made among them, go to the caller.
void LoadSampleFiles(InputList& list);

}  // namespace tonalith
