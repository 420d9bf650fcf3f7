#pragma once
// MP3 files as a run of MPEG audio layer III frames: what the encoder must have written before
// its file is taken for an MP3.

#include <QByteArray>
#include <QString>

namespace tonalith {

// The number of MPEG audio layer III frames in an MP3 file's bytes (ID3v2 and ID3v1 blocks
// skipped); -1 when the bytes are not a clean run of frames from first to last byte.
int CountMpegFrames(const char* data, qsizetype size);
int CountMpegFrames(const QByteArray& mp3);

// The same for a file, read through a memory map; -1 when it cannot be read.
int CountMpegFramesInFile(const QString& path);

}  // namespace tonalith
