#pragma once
// What the joined MP3's tag needs to know of an encoded part: how many frames it holds, how
// long they play, and where the WAV's first sample lands when a player decodes them.

#include <QString>

#include <cstdint>

namespace tonalith {

struct MpegStream {
    int64_t frames = 0;       // every MPEG audio frame, an Info frame included
    int samplesPerFrame = 0;  // 1152 for MPEG-1, 576 for MPEG-2 and 2.5 (layer III)
    int sampleRate = 0;       // of the frames, in Hz
    bool infoFrame = false;   // the first frame is the encoder's Info/Xing frame
    int encoderDelay = -1;    // samples the encoder put before the input, from its tag; -1 unknown
    QString encoder;          // the encoder's name and version from its tag ("LAME3.100"), if any
};

// Scans the MP3 file at path frame by frame. Throws Failure when it cannot be read or is not
// a clean run of MPEG layer III frames.
MpegStream ScanMpegStream(const QString& path);

// The samples a decoder puts out before the encoder's first input sample: the encoder's delay
// (LAME's 576 when its tag says nothing) plus the decoder's own 529, and one frame for an Info
// frame. Counted as a joined stream plays: an Info frame past the start plays as silence (a
// player that skips a leading one and the delay starts at most 76 ms earlier).
int64_t LeadSamples(const MpegStream& stream);

}  // namespace tonalith
