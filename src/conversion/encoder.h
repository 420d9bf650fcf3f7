#pragma once
// The MP3 encoder: the lame program found on PATH, and one WAV file encoded with it.

#include <QString>

#include <functional>

namespace tonalith {

// The lame program on PATH. Throws Failure, in words that name the Debian package, when
// there is none.
QString FindEncoder();

// How long the encoder may go without adding to its MP3 before it is taken for hung and ended.
inline constexpr int EncoderSilenceLimitMs = 60000;

// An encoding may take at most this many times its WAV's length, plus the slack, however
// steadily it writes: generous for the slowest machine, finite for an encoder that trickles.
inline constexpr qint64 EncodingTimesRealTime = 10;
inline constexpr qint64 EncodingLimitSlackMs = 60000;
qint64 EncodingLimitMs(const QString& wavPath);

// Encodes one WAV file with the encoder, run with exactly three arguments: -h, the WAV path and
// the MP3 path. tick is called on every poll of the wait. Returns the encoder's exit code or the
// start-failure result; 0 only for an MP3 that is a clean run of MPEG frames.
//
// Failures are reported under the procedure's own name, each with its reason: an encoder that
// wrote nothing new for silenceLimitMs (it is ended), one that crashed, one that failed (on a
// full disk: "No space left on device"), and output that is not MP3.
int WAVToMP3(const QString& wavPath, const QString& mp3Path, const QString& encoder,
             const std::function<void()>& tick = {}, int silenceLimitMs = EncoderSilenceLimitMs);

}  // namespace tonalith
