#include "conversion/mpegstream.h"

#include "common/descriptor.h"
#include "common/failure.h"
#include "common/paths.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tonalith {
namespace {

constexpr int DecoderDelay = 529;
constexpr int LameEncoderDelay = 576;

struct FrameHeader {
    int version = 0;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    bool mono = false;
    bool crc = false;
    int sampleRate = 0;
    int bytes = 0;
    int samples = 0;
};

// A layer III frame header, or false.
bool ParseHeader(const unsigned char* h, FrameHeader& out) {
    static const int bitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int bitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int ratesV1[3] = {44100, 48000, 32000};
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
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
    out.sampleRate = ratesV1[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    out.samples = version == 3 ? 1152 : 576;
    out.bytes = (version == 3 ? 144000 : 72000) * bitrate / out.sampleRate + ((h[2] >> 1) & 1);
    return true;
}

// LAME writes its name and version ("LAME3.100") into the spare bits of its frames.
QString EncoderInFrame(const std::vector<unsigned char>& frame) {
    const char* bytes = reinterpret_cast<const char*>(frame.data());
    for (size_t at = 0; at + 5 <= frame.size(); ++at) {
        if (std::memcmp(bytes + at, "LAME", 4) != 0 || !std::isdigit(static_cast<unsigned char>(bytes[at + 4])))
            continue;
        size_t end = at + 4;
        while (end < frame.size() && end < at + 12 &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == '.'))
            ++end;
        return QString::fromLatin1(bytes + at, static_cast<qsizetype>(end - at));
    }
    return {};
}

// Reads the Info/Xing header and the LAME tag after it from the first frame's bytes.
void ReadInfoFrame(const std::vector<unsigned char>& frame, const FrameHeader& header, MpegStream& stream) {
    const size_t sideInfo = header.version == 3 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
    size_t at = 4 + (header.crc ? 2 : 0) + sideInfo;
    stream.encoder = EncoderInFrame(frame);
    if (frame.size() < at + 8 || (std::memcmp(&frame[at], "Xing", 4) != 0 && std::memcmp(&frame[at], "Info", 4) != 0))
        return;
    stream.infoFrame = true;
    const uint32_t flags = (uint32_t(frame[at + 4]) << 24) | (uint32_t(frame[at + 5]) << 16) |
                           (uint32_t(frame[at + 6]) << 8) | uint32_t(frame[at + 7]);
    at += 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (frame.size() < at + 24 || std::memcmp(&frame[at], "LAME", 4) != 0)
        return;
    const char* version = reinterpret_cast<const char*>(&frame[at]);
    stream.encoder = QString::fromLatin1(version, static_cast<qsizetype>(strnlen(version, 9))).trimmed();
    stream.encoderDelay = (frame[at + 21] << 4) | (frame[at + 22] >> 4);
}

// Reads up to size bytes at offset; the count read, short only at the end of the file.
size_t ReadPart(int fd, off_t offset, unsigned char* data, size_t size, const QString& path) {
    const ssize_t got = ReadAt(fd, offset, data, size);
    if (got < 0)
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, SystemErrorText(errno)));
    return static_cast<size_t>(got);
}

}  // namespace

MpegStream ScanMpegStream(const QString& path) {
    const Descriptor file = OpenForReading(path);
    if (!file.isOpen())
        throw Failure(QStringLiteral("Cannot open %1: %2").arg(path, SystemErrorText(errno)),
                      FailureNumber::FileNotFound);
    const auto notMpeg = [&] {
        return Failure(QStringLiteral("The encoder's output %1 is not an MP3 stream").arg(path));
    };
    MpegStream stream;
    off_t position = 0;
    unsigned char bytes[4];
    for (;;) {
        const size_t got = ReadPart(file.get(), position, bytes, 4, path);
        if (got == 0)
            break;
        FrameHeader header;
        if (got < 4 || !ParseHeader(bytes, header))
            throw notMpeg();
        if (stream.frames == 0) {
            stream.samplesPerFrame = header.samples;
            stream.sampleRate = header.sampleRate;
            std::vector<unsigned char> first(static_cast<size_t>(header.bytes));
            first.resize(ReadPart(file.get(), position, first.data(), first.size(), path));
            ReadInfoFrame(first, header, stream);
        } else if (header.sampleRate != stream.sampleRate || header.samples != stream.samplesPerFrame) {
            throw notMpeg();  // one encoding throughout, or its times mean nothing
        }
        position += header.bytes;
        ++stream.frames;
    }
    if (stream.frames == 0)
        throw notMpeg();
    return stream;
}

int64_t LeadSamples(const MpegStream& stream) {
    const int encoderDelay = stream.encoderDelay >= 0 ? stream.encoderDelay : LameEncoderDelay;
    return (stream.infoFrame ? stream.samplesPerFrame : 0) + encoderDelay + DecoderDelay;
}

}  // namespace tonalith
