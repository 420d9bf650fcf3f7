#pragma once
// MP3 files as a run of MPEG audio layer III frames: what the encoder must have written before
// its file is taken for an MP3.

#include <QByteArray>
#include <QString>

namespace tonalith {

// One MPEG audio layer III frame header (the four bytes at the frame's start).
struct MpegFrameHeader {
    int version = 0;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    bool mono = false;
    bool crc = false;  // a 16-bit CRC follows the header
    int sampleRate = 0;
    int bytes = 0;    // the whole frame, header and padding included
    int samples = 0;  // 1152 for MPEG-1, 576 for MPEG-2 and 2.5
};

// Reads the header from its four bytes at h; false when they are no layer III frame header
// (no sync, a reserved version, layer or rate, or a free or bad bit rate).
bool ParseMpegFrameHeader(const unsigned char* h, MpegFrameHeader& out);

// The number of MPEG audio layer III frames in an MP3 file's bytes (ID3v2 and ID3v1 blocks
// skipped); -1 when the bytes are not a clean run of frames from first to last byte.
int CountMpegFrames(const char* data, qsizetype size);
int CountMpegFrames(const QByteArray& mp3);

// The same for a file, read through a memory map; -1 when it cannot be read.
int CountMpegFramesInFile(const QString& path);

}  // namespace tonalith
