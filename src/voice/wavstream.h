#pragma once
// The WAV file stream speech is written into: 22,050 Hz, 16-bit, mono PCM, streamed to disk as
// it is made. The header's sizes are filled in on close; a stream that is discarded, fails, or
// is destroyed while open removes its file, so no half-written WAV file is ever left behind.

#include "samplesink.h"

#include "common/textfile.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tonalith {

class WavFileStream final : public SampleSink {
public:
    // The one audio format the stream writes: 22,050 Hz, 16-bit, mono.
    static constexpr int Format22kHz16BitMono = 22;
    static constexpr int HeaderBytes = 44;

    WavFileStream() = default;
    ~WavFileStream() override;
    WavFileStream(const WavFileStream&) = delete;
    WavFileStream& operator=(const WavFileStream&) = delete;

    // Only Format22kHz16BitMono is accepted; anything else throws "Invalid property value".
    void setFormatType(int type);
    int formatType() const { return m_formatType; }

    // Creates the file for writing (an existing one is replaced). Throws Failure.
    void open(const QString& path);
    bool isOpen() const { return m_file != nullptr; }
    const QString& path() const { return m_path; }

    void write(const int16_t* samples, size_t count) override;
    // Completes the header and closes the file. On failure the file is removed and Failure thrown.
    void close();
    // Closes and removes the file, for speech that did not complete.
    void discard();
    // Whether writing the file failed (a full disk): the speech then broke off for that reason.
    bool writeFailed() const { return m_writeFailed; }

private:
    [[noreturn]] void failAndRemove(const QString& what, int error);

    int m_formatType = Format22kHz16BitMono;
    FileHandle m_file;
    QString m_path;
    uint64_t m_dataBytes = 0;
    bool m_writeFailed = false;
    std::vector<char> m_buffer;
};

// The 44-byte header of a 22,050 Hz 16-bit mono PCM WAV file with dataBytes of samples.
std::vector<char> WavHeader(uint32_t dataBytes);

}  // namespace tonalith
