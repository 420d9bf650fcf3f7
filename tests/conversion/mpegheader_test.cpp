#include "conversion/mpegframes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace tonalith;

// Header bytes by hand, for each MPEG version, padding, CRC and mode, and the reserved or
// unusable values a reader must refuse rather than step by a wrong frame length.
TEST(MpegFrameHeader, LengthsAndRefusals) {
    struct Case {
        std::array<unsigned char, 4> bytes;
        bool valid;
        int version, sampleRate, frameBytes, samples;
        bool mono, crc;
        const char* what;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, true, 3, 44100, 417, 1152, false, false, "MPEG-1 128 kbit/s 44.1 kHz"},
        {{0xFF, 0xFB, 0x92, 0xC4}, true, 3, 44100, 418, 1152, true, false, "padded, mono"},
        {{0xFF, 0xFA, 0x90, 0x64}, true, 3, 44100, 417, 1152, false, true, "with CRC"},
        {{0xFF, 0xF3, 0x40, 0xC0}, true, 2, 22050, 104, 576, true, false, "MPEG-2 32 kbit/s"},
        {{0xFF, 0xE3, 0x40, 0xC0}, true, 0, 11025, 208, 576, true, false, "MPEG-2.5 32 kbit/s"},
        {{0xFF, 0xFD, 0x90, 0x64}, false, 0, 0, 0, 0, false, false, "layer II"},
        {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0, 0, 0, false, false, "reserved version"},
        {{0xFF, 0xFB, 0x00, 0x64}, false, 0, 0, 0, 0, false, false, "free bit rate"},
        {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0, 0, 0, false, false, "bad bit rate"},
        {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0, 0, 0, false, false, "reserved sample rate"},
        {{0xFF, 0x7B, 0x90, 0x64}, false, 0, 0, 0, 0, false, false, "no sync"},
    };
    for (const Case& c : cases) {
        MpegFrameHeader header;
        ASSERT_EQ(ParseMpegFrameHeader(c.bytes.data(), header), c.valid) << c.what;
        if (!c.valid)
            continue;
        EXPECT_EQ(header.version, c.version) << c.what;
        EXPECT_EQ(header.sampleRate, c.sampleRate) << c.what;
        EXPECT_EQ(header.bytes, c.frameBytes) << c.what;
        EXPECT_EQ(header.samples, c.samples) << c.what;
        EXPECT_EQ(header.mono, c.mono) << c.what;
        EXPECT_EQ(header.crc, c.crc) << c.what;
    }
}

// Frames are counted by the same lengths, so a file of two frames with a tag before them counts
// two, and one byte too many or too few is no clean run of frames.
TEST(MpegFrameHeader, CountingFollowsTheLengths) {
    std::string frame(417, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x64';
    const std::string tag = std::string("ID3\x03\0\0\0\0\0\x02", 10) + "ab";
    const std::string file = tag + frame + frame;
    EXPECT_EQ(CountMpegFrames(file.data(), static_cast<qsizetype>(file.size())), 2);
    EXPECT_EQ(CountMpegFrames(file.data(), static_cast<qsizetype>(file.size() - 1)), -1);
    const std::string longer = file + '\0';
    EXPECT_EQ(CountMpegFrames(longer.data(), static_cast<qsizetype>(longer.size())), -1);
}
