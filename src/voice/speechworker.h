#pragma once
// Speaking a chunk in a worker process of its own. eSpeak NG keeps its whole state in globals,
// and Flite's voices draw their noise from the C library's one random sequence, so two
// syntheses in one process would either crash or change each other's sound. A worker speaks
// one chunk file into one WAV file with a fresh engine and ends: chunks can be spoken side by
// side, every chunk sounds the same whatever was spoken before or beside it, a crash costs one
// chunk and not the program, and ending the worker stops its synthesis at once.
//
// The worker is the small program "tonalith-speak" in the program folder. It speaks through
// SaveToWAV as the program itself would, and hands what SaveToWAV would have told the user
// back to the program, which tells it.

#include "common/failure.h"
#include "voice/speak.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tonalith {

inline const QString SpeechWorkerName = QStringLiteral("tonalith-speak");

// The worker program beside the running program, or empty when it is missing or when speech
// has been replaced by an engine of the caller's own (that engine lives in this process only).
QString SpeechWorkerProgram();

// How long a worker may go without adding to its WAV file before it is taken for hung and ended.
inline constexpr int SpeechSilenceLimitMs = 60000;

// Some 50 words a minute of about six characters each, with their space: a slow voice at the
// slowest rate.
inline constexpr qint64 SlowestSpeechMsPerCharacter = 200;

// How long a worker may go on before it is taken for hung and ended.
struct SpeechLimits {
    // Without adding to its WAV file.
    int silenceMs = SpeechSilenceLimitMs;
    // In all, however steadily it writes: this many times what its text takes at the slowest
    // speech, plus the slack. Generous for the slowest machine, finite for a worker that trickles.
    qint64 timesSlowestSpeech = 10;
    qint64 slackMs = 60000;
};

// The overall limit of speaking this chunk text file. Its size in bytes stands for its characters:
// never fewer.
qint64 SpeakingLimitMs(const QString& textPath, const SpeechLimits& limits = {});

// A worker that stopped answering: its WAV file did not grow for the silence limit.
class VoiceNotAnswering : public Failure {
public:
    using Failure::Failure;
};

// SaveToWAV in the worker program: the same WAV file, the same marks, the same messages to the
// user (told here through the dialogs). Waits for the worker on the calling thread, which the
// worker does not outlive. Throws Failure when the worker could not be started, crashed or
// ended without finishing, and VoiceNotAnswering (after ending it) when its WAV file has not
// grown for the silence limit or it passed its overall limit; no WAV file is left then.
std::vector<int64_t> SaveToWAVInWorker(const QString& program, const QString& textPath, const QString& wavPath,
                                       const SpeechSettings& settings, const std::vector<int64_t>& markLines,
                                       const SpeechLimits& limits = {});

// The worker's own work, from its arguments (without the program name): the text file, the WAV
// file, the result file, the voice's position, the volume, the rate, the voice's id (empty: the
// voice is found by its position) and the lines to mark. Returns its exit code.
int RunSpeechWorker(const QStringList& arguments);

}  // namespace tonalith
