#pragma once
// The conversion run: every listed workbook, in list order, from its text through chunks,
// speech and MP3 parts to one MP3 named after it. The run talks to whatever drives it (the
// window, the command-line tool, a test) through RunHost, and reaches the long stages through
// RunStages, so that each can be replaced where a test needs to.

#include <QString>
#include <QStringList>

#include <functional>

namespace tonalith {

// What the run reads from and shows on its driver. Called on the thread that runs the run
// (the window's); the run reads the list, the options and the folder text afresh for each
// workbook, so changes made meanwhile take effect from the next workbook on.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The busy flag that keeps a second run out.
    virtual bool isSaving() = 0;
    virtual void setSaving(bool saving) = 0;

    virtual int itemCount() = 0;
    // The full path held by item `index` (from 1). Throws Failure when there is no such item.
    virtual QString itemText(int index) = 0;

    virtual bool option1() = 0;  // "Save results to this folder:"
    virtual bool option2() = 0;  // "Save results in folder of original file"
    virtual QString folderText() = 0;

    virtual double barValue() = 0;
    virtual void setBarValue(double value) = 0;  // values above 100 are accepted
    virtual QString barText() = 0;
    virtual void setBarText(const QString& text) = 0;

    virtual void setBusyPointer(bool busy) = 0;

    // The speech controls, read afresh for every chunk.
    virtual int voiceIndex() = 0;
    virtual int volume() = 0;
    virtual int rate() = 0;
};

struct VoiceChoice {
    int voiceIndex = 0;
    int volume = 100;
    int rate = 0;
};

// The long stages of one workbook. Each is called on the run's thread (the window's) and keeps
// the window's events flowing while it works (its work runs on a worker thread); each reports
// its own failures under its own name.
struct RunStages {
    // Writes runFolder/output.txt (by way of runFolder/XlTmp.txt); setBarText shows progress
    // texts and is called on the run's thread. False when some of the workbook's text could
    // not be read (the stage has said why).
    std::function<bool(const QString& workbookPath, const QString& runFolder,
                       const std::function<void(const QString&)>& setBarText)>
        extract;
    // Cuts the gathered text into chunk files; returns their count.
    std::function<int(const QString& inputPath, int rate)> cut;
    // Speaks one chunk text file into a WAV file; no WAV file when the speaking failed.
    std::function<void(const QString& textPath, const QString& wavPath, const VoiceChoice& voice)> speak;
    // Joins the chunk MP3 files, in order, into the output path (atomically). Called on a
    // worker thread while the run's wait shows its progress.
    std::function<void(const QStringList& parts, const QString& outputPath)> join;
};

// The program's own stages.
RunStages DefaultRunStages();

// The output path of a workbook: the workbook's name with its last extension replaced by
// ".mp3", in the folder text's folder with option 1, next to the workbook with option 2.
QString OutputPathFor(const QString& workbookPath, bool option1, bool option2, const QString& folderText);

// The progress caption: "Processing file 1 of 3.. please wait patiently.. Please do not click
// on anything..7".
QString ProgressCaption(int fileIndex, int itemCount, int stepCount);

// What the run shows at its end: "Done.", and when some workbooks got no MP3, a blank line,
// "No MP3 file was made for:" and each of their paths on a line of its own.
QString DoneMessage(const QStringList& withoutMp3);

// The Start button's run, statement by statement. Returns at once while a run is in progress.
void RunConversion(RunHost& host, const RunStages& stages = DefaultRunStages());

}  // namespace tonalith
