/*
 * Parses MPEG audio layer III frame headers and walks a buffer frame by frame, stepping over ID3
 * tags, to count the frames or reject bytes that are not a clean stream. The file variant maps the
 * file and counts the same way.
 */
#include "conversion/mpegframes.h"

#include <QFile>

#include <cstring>

namespace tonalith {

bool ParseMpegFrameHeader(const unsigned char* h, MpegFrameHeader& out) {
    static const int bitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int bitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int ratesV1[3] = {44100, 48000, 32000};
    // Sync is 11 set bits: all of the first byte and the top three bits of the second.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;  // 1: layer III
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 3)
        return false;
    const int bitrate = (version == 3 ? bitratesV1 : bitratesV2)[bitrateIndex];
    if (bitrate == 0)
        return false;
    out.version = version;
    out.mono = (h[3] >> 6) == 3;
    out.crc = (h[1] & 1) == 0;
    // The MPEG-1 rates are halved for MPEG-2 and quartered for MPEG-2.5: rate index 0 gives 44100,
    // 22050 or 11025 Hz.
    out.sampleRate = ratesV1[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    out.samples = version == 3 ? 1152 : 576;
    // Frame length comes from the bit rate in kbit/s plus one padding byte: 128 kbit/s at 44100 Hz
    // gives 144000*128/44100 = 417 bytes, or 418 when padded.
    out.bytes = (version == 3 ? 144000 : 72000) * bitrate / out.sampleRate + ((h[2] >> 1) & 1);
    return true;
}

int CountMpegFrames(const char* data, qsizetype size) {
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    qsizetype pos = 0;
    int frames = 0;
    while (pos < size) {
        if (size - pos >= 10 && std::memcmp(d + pos, "ID3", 3) == 0) {
            // The ID3v2 size is four 7-bit bytes after the ten-byte header: size bytes 0 0 2 1
            // make 257, so 267 bytes are skipped.
            pos += 10 + ((d[pos + 6] & 0x7F) << 21 | (d[pos + 7] & 0x7F) << 14 | (d[pos + 8] & 0x7F) << 7 |
                         (d[pos + 9] & 0x7F));
            continue;
        }
        if (size - pos >= 128 && std::memcmp(d + pos, "TAG", 3) == 0) {
            pos += 128;
            continue;
        }
        MpegFrameHeader header;
        if (size - pos < 4 || !ParseMpegFrameHeader(d + pos, header))
            return -1;
        pos += header.bytes;
        ++frames;
    }
    // A last frame that runs past the end leaves pos beyond size, and the bytes are refused.
    return pos == size ? frames : -1;
}

int CountMpegFrames(const QByteArray& mp3) { return CountMpegFrames(mp3.constData(), mp3.size()); }

int CountMpegFramesInFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    if (file.size() == 0)
        return 0;
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return CountMpegFrames(file.readAll());
    return CountMpegFrames(reinterpret_cast<const char*>(mapped), file.size());
}

}  // namespace tonalith
