/*
 * Writes speech samples to a 22,050 Hz 16-bit mono WAV file as they arrive. open writes a header
 * with zero sizes, write appends little-endian samples and counts their bytes, and close seeks
 * back to write the header again with the real sizes. Any write failure goes through
 * failAndRemove, which marks the stream failed, removes the file and throws. Destroying a stream
 * that is still open discards its file.
 */
#include "wavstream.h"

#include "common/failure.h"
#include "common/paths.h"

#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace tonalith {
namespace {

constexpr int Channels = 1;
constexpr int BitsPerSample = 16;
// Bytes per sample frame: 1 channel * 16 bits / 8 = 2.
constexpr int BlockAlign = Channels * BitsPerSample / 8;
// RIFF sizes are 32-bit: the data may not outgrow what the header can state.
constexpr uint64_t MaxDataBytes = std::numeric_limits<uint32_t>::max() - (WavFileStream::HeaderBytes - 8);
// A 256 KiB stdio buffer, set in open, so samples reach the disk in large writes.
constexpr size_t WriteBufferBytes = 1 << 18;

void put16(std::vector<char>& out, size_t at, uint16_t value) { qToLittleEndian(value, out.data() + at); }
void put32(std::vector<char>& out, size_t at, uint32_t value) { qToLittleEndian(value, out.data() + at); }

void putTag(std::vector<char>& out, size_t at, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = tag[i];
}

}  // namespace

std::vector<char> WavHeader(uint32_t dataBytes) {
    std::vector<char> header(WavFileStream::HeaderBytes);
    putTag(header, 0, "RIFF");
    // The RIFF size counts everything after its own first 8 bytes: 1,000 data bytes give 1,036.
    put32(header, 4, dataBytes + WavFileStream::HeaderBytes - 8);
    putTag(header, 8, "WAVE");
    putTag(header, 12, "fmt ");
    put32(header, 16, 16);  // size of the PCM format block
    put16(header, 20, 1);   // PCM
    put16(header, 22, Channels);
    put32(header, 24, SpeechSampleRate);
    // Byte rate: 22,050 * 2 = 44,100 bytes a second.
    put32(header, 28, SpeechSampleRate * BlockAlign);
    put16(header, 32, BlockAlign);
    put16(header, 34, BitsPerSample);
    putTag(header, 36, "data");
    put32(header, 40, dataBytes);
    return header;
}

WavFileStream::~WavFileStream() {
    if (isOpen())
        discard();
}

void WavFileStream::setFormatType(int type) {
    if (type != Format22kHz16BitMono)
        throw Failure(QStringLiteral("Invalid property value"), FailureNumber::InvalidPropertyValue);
    m_formatType = type;
}

void WavFileStream::open(const QString& path) {
    // Reopening an open stream removes its earlier, unfinished file.
    if (isOpen())
        discard();
    m_path = path;
    m_dataBytes = 0;
    m_writeFailed = false;
    m_file = OpenFile(path, "wb");
    if (!m_file) {
        const int error = errno;
        throw Failure(QStringLiteral("Cannot create %1: %2").arg(path, SystemErrorText(error)),
                      error == ENOENT ? FailureNumber::PathNotFound : FailureNumber::PermissionDenied);
    }
    m_buffer.resize(WriteBufferBytes);
    // setvbuf must come before the first write; m_buffer must outlive the FILE, which is why close
    // frees it only after fclose.
    std::setvbuf(m_file.get(), m_buffer.data(), _IOFBF, m_buffer.size());
    const std::vector<char> header = WavHeader(0);
    if (std::fwrite(header.data(), 1, header.size(), m_file.get()) != header.size())
        failAndRemove(QStringLiteral("Cannot write %1").arg(m_path), errno);
}

void WavFileStream::write(const int16_t* samples, size_t count) {
    if (!isOpen())
        throw Failure(QStringLiteral("The WAV file stream is not open"));
    // Checked before anything is written, so the file never holds more data than the 32-bit header
    // fields can state.
    if (m_dataBytes + count * BlockAlign > MaxDataBytes)
        failAndRemove(QStringLiteral("The speech is too long for one WAV file: %1").arg(m_path), 0);
    size_t written;
    // On a little-endian host the samples are already in file order and go out in one call;
    // otherwise each is swapped and written alone.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        written = std::fwrite(samples, BlockAlign, count, m_file.get());
    } else {
        written = 0;
        for (size_t i = 0; i < count; ++i) {
            const int16_t le = qToLittleEndian(samples[i]);
            written += std::fwrite(&le, BlockAlign, 1, m_file.get());
        }
    }
    if (written != count)
        failAndRemove(QStringLiteral("Cannot write %1").arg(m_path), errno);
    m_dataBytes += count * BlockAlign;
}

void WavFileStream::close() {
    if (!isOpen())
        return;
    const std::vector<char> header = WavHeader(static_cast<uint32_t>(m_dataBytes));
    std::FILE* file = m_file.get();
    // fflush makes buffered write errors show here, while the file can still be removed with a
    // clear message.
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
        std::fflush(file) != 0)
        failAndRemove(QStringLiteral("Cannot write %1").arg(m_path), errno);
    // Released first, so the handle does not close the FILE a second time, even when fclose fails.
    if (std::fclose(m_file.release()) != 0) {
        const int error = errno;
        std::remove(NativePath(m_path).constData());
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_path, SystemErrorText(error)),
                      FailureNumber::PermissionDenied);
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

void WavFileStream::discard() {
    if (!isOpen())
        return;
    m_file.reset();
    std::remove(NativePath(m_path).constData());
}

void WavFileStream::failAndRemove(const QString& what, int error) {
    // Set before discard so writeFailed tells the caller that the speech broke off for a write
    // error; an error of 0 adds no system text.
    m_writeFailed = true;
    discard();
    QString text = what;
    if (error)
        text += QStringLiteral(": ") + SystemErrorText(error);
    throw Failure(text, FailureNumber::PermissionDenied);
}

}  // namespace tonalith
