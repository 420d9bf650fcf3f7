#include "conversion/mpegstream.h"

#include "conversion/mpegframes.h"

#include "common/descriptor.h"
#include "common/failure.h"
#include "common/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tonalith {
namespace {

constexpr int DecoderDelay = 529;
constexpr int LameEncoderDelay = 576;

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
void ReadInfoFrame(const std::vector<unsigned char>& frame, const MpegFrameHeader& header, MpegStream& stream) {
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
    // Headers are read through a window of the file: an hour of speech is some 150,000 frames,
    // and one read per frame costs more than the rest of the scan.
    std::vector<unsigned char> window(64 * 1024);
    off_t windowStart = 0;
    size_t windowSize = 0;
    for (;;) {
        if (position < windowStart || position + 4 > windowStart + static_cast<off_t>(windowSize)) {
            windowStart = position;
            windowSize = ReadPart(file.get(), position, window.data(), window.size(), path);
        }
        const size_t got = std::min<size_t>(4, windowSize - static_cast<size_t>(position - windowStart));
        if (got == 0)
            break;
        const unsigned char* bytes = window.data() + (position - windowStart);
        MpegFrameHeader header;
        if (got < 4 || !ParseMpegFrameHeader(bytes, header))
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
