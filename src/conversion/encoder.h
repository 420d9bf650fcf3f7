#pragma once
// The MP3 encoder: the lame program found on PATH, and one WAV file encoded with it.

#include <QString>

#include <functional>

namespace tonalith {

// The lame program on PATH. Throws Failure, in words that name the Debian package, when
// there is none.
QString FindEncoder();

// Encodes one WAV file with the encoder, run with exactly three arguments: -h, the WAV path and
// the MP3 path. tick is called on every poll of the wait. Failures are reported under the
// procedure's own name. Returns the encoder's exit code or the start-failure result.
int WAVToMP3(const QString& wavPath, const QString& mp3Path, const QString& encoder,
             const std::function<void()>& tick = {});

}  // namespace tonalith
