#pragma once
// The MP3 encoder: the lame program found on PATH, and one WAV file encoded with it.

#include <QString>

#include <functional>

namespace tonalith {

// The lame program on PATH. Throws Failure, in words that name the Debian package, when
// there is none.
QString FindEncoder();

// How long an encoding may go on before the encoder is taken for hung and ended.
struct EncoderLimits {
    // Without adding to its MP3.
    int silenceMs = 60000;
    // In all, however steadily it writes: this many times its WAV's length, plus the slack.
    // Generous for the slowest machine, finite for an encoder that trickles.
    qint64 timesRealTime = 10;
    qint64 slackMs = 60000;
};

// The overall limit of encoding this WAV file.
qint64 EncodingLimitMs(const QString& wavPath, const EncoderLimits& limits = {});

// Encodes one WAV file with the encoder, run with exactly three arguments: -h, the WAV path and
// the MP3 path. tick is called on every poll of the wait. Returns the encoder's exit code or the
// start-failure result; 0 only for an MP3 that is a clean run of MPEG frames.
//
// Failures are reported under the procedure's own name, each with its reason: an encoder that
// passed one of the limits (it is ended, with whatever it started), one that crashed, one that
// failed (on a full disk: "No space left on device"), and output that is not MP3.
int WAVToMP3(const QString& wavPath, const QString& mp3Path, const QString& encoder,
             const std::function<void()>& tick = {}, const EncoderLimits& limits = {});

}  // namespace tonalith
