#pragma once
// What the conversion run reads from and shows on whatever drives it: the window, the
// command-line tool or a test. Called on the thread that runs the run. The list, the output
// choice and the speech settings are read once, when the run starts, into its plan: changes
// made meanwhile do not reach the run.

#include "common/dialogs.h"
#include "conversion/runreport.h"
#include "voice/speak.h"

#include <QString>

namespace tonalith {

class RunHost {
public:
    virtual ~RunHost() = default;

    // The busy flag that keeps a second run out.
    virtual bool isSaving() = 0;
    virtual void setSaving(bool saving) = 0;

    virtual int workbookCount() = 0;
    // The full path of workbook `number` (from 1). Throws Failure when there is no such workbook.
    virtual QString workbookPath(int number) = 0;

    virtual OutputChoice outputChoice() = 0;
    virtual SpeechSettings speechSettings() = 0;

    // The progress shown while the run works: a text and a value (values above 100 are taken).
    virtual double progressValue() = 0;
    virtual void setProgressValue(double value) = 0;
    virtual QString progressText() = 0;
    virtual void setProgressText(const QString& text) = 0;

    // Shows that work is in progress (the window's busy pointer).
    virtual void setBusy(bool busy) = 0;

    // How much of the plan's text has been spoken and encoded (0 to 1), and the seconds still
    // to go at the pace so far (negative while there is too little to go by).
    virtual void showShare(double /*share*/, double /*secondsLeft*/) {}

    // The run is over: what became of each workbook. Unless the driver says it otherwise, the
    // closing message tells it.
    virtual void runFinished(const RunReport& report) { tell(DoneMessage(report)); }
};

}  // namespace tonalith
