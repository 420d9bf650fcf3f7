#include "speechvoice.h"

#include "audioout.h"
#include "speechengine.h"
#include "wavstream.h"

#include "common/failure.h"
#include "common/textfile.h"

namespace tonalith {
namespace {

class FileLines final : public LineSource {
public:
    explicit FileLines(const QString& path) : m_reader(path) {}
    bool next(std::string& line) override {
        if (m_reader.atEnd())
            return false;
        line.assign(m_reader.readLine());
        return true;
    }

private:
    TextFileReader m_reader;
};

// Lines of a text end at "\r\n", "\n" or a lone "\r", as in a text file.
class TextLines final : public LineSource {
public:
    explicit TextLines(const QString& text) : m_text(text.toStdString()) {}
    bool next(std::string& line) override {
        if (m_position >= m_text.size())
            return false;
        const size_t end = m_text.find_first_of("\r\n", m_position);
        if (end == std::string::npos) {
            line.assign(m_text, m_position);
            m_position = m_text.size();
            return true;
        }
        line.assign(m_text, m_position, end - m_position);
        m_position = end + 1;
        if (m_text[end] == '\r' && m_position < m_text.size() && m_text[m_position] == '\n')
            ++m_position;
        return true;
    }

private:
    std::string m_text;
    size_t m_position = 0;
};

[[noreturn]] void invalidValue() {
    throw Failure(QStringLiteral("Invalid property value"), FailureNumber::InvalidPropertyValue);
}

}  // namespace

SpeechVoice::SpeechVoice(std::shared_ptr<SpeechEngine> engine) : m_engine(std::move(engine)) {}

SpeechVoice::~SpeechVoice() = default;

QList<VoiceToken> SpeechVoice::GetVoices() const { return m_engine->voices(); }

void SpeechVoice::setVoice(const VoiceToken& voice) { m_voice = voice; }

void SpeechVoice::setVolume(int volume) {
    if (volume < 0 || volume > 100)
        invalidValue();
    m_controls.volume = volume;
}

void SpeechVoice::setRate(int rate) {
    if (rate < -10 || rate > 10)
        invalidValue();
    m_controls.rate = rate;
}

int SpeechVoice::volume() const { return m_controls.volume; }
int SpeechVoice::rate() const { return m_controls.rate; }

void SpeechVoice::setAudioOutputStream(WavFileStream* stream) { m_stream = stream; }

bool SpeechVoice::speaksAll(const QString& text) const { return m_engine->speaksAll(m_voice, text); }

void SpeechVoice::Speak(const QString& text, int flags) {
    std::unique_ptr<LineSource> lines;
    if (flags & SpeakFlags::IsFilename)
        lines = std::make_unique<FileLines>(text);
    else
        lines = std::make_unique<TextLines>(text);

    if (m_stream) {
        if (!m_stream->isOpen())
            throw Failure(QStringLiteral("The WAV file stream is not open"));
        m_engine->speak(m_voice, *lines, m_controls, *m_stream);
        return;
    }
    AudioOutput output;
    m_engine->speak(m_voice, *lines, m_controls, output);
    output.finish();
}

std::shared_ptr<SpeechVoice> CreateSpeechVoice() { return std::make_shared<SpeechVoice>(TheSpeechEngine()); }

}  // namespace tonalith
