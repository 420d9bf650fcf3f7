/*
 * Speaks a text, or a text file's content, through the shared engine with this object's voice and
 * controls. The output is the WAV stream when one is set, and a fresh audio output otherwise.
 * Lines come from a LineSource over the file or the text. With marked lines, LinesUntil cuts the
 * source into stretches that end before each mark. Each stretch is one engine speak call whose
 * samples a CountingSink tallies, so the tally at each stop is where the marked line begins.
 */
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
    // toStdString gives UTF-8, which is what the backends take.
    explicit TextLines(const QString& text) : m_text(text.toStdString()) {}
    bool next(std::string& line) override {
        if (m_position >= m_text.size())
            return false;
        // A "\r\n" pair counts as one ending. "a\r\nb\rc\n" yields "a", "b", "c" and then ends,
        // with no empty line after the last ending. "a\n\nb" yields "a", "", "b".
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

// The lines of a source up to a given line, so that speech can stop there and say at which
// sample the next line begins.
class LinesUntil final : public LineSource {
public:
    explicit LinesUntil(LineSource& source) : m_source(source) {}
    void stopAt(int64_t line) { m_stop = line; }
    int64_t handedOut() const { return m_handedOut; }
    // Reads one line ahead without handing it out, so Speak can ask whether any lines are left
    // before it starts a stretch. m_ended keeps the source from being read again after its end.
    bool more() {
        if (!m_peeked && !m_ended) {
            m_peeked = m_source.next(m_line);
            m_ended = !m_peeked;
        }
        return m_peeked;
    }
    bool next(std::string& line) override {
        if (m_handedOut >= m_stop || !more())
            return false;
        line.swap(m_line);
        m_peeked = false;
        ++m_handedOut;
        return true;
    }

private:
    LineSource& m_source;
    std::string m_line;
    bool m_peeked = false;
    bool m_ended = false;
    int64_t m_stop = INT64_MAX;
    int64_t m_handedOut = 0;
};

class CountingSink final : public SampleSink {
public:
    explicit CountingSink(SampleSink& target) : m_target(target) {}
    void write(const int16_t* samples, size_t count) override {
        m_target.write(samples, count);
        m_count += static_cast<int64_t>(count);
    }
    int64_t count() const { return m_count; }

private:
    SampleSink& m_target;
    int64_t m_count = 0;
};

[[noreturn]] void invalidValue() {
    throw Failure(QStringLiteral("Invalid property value"), FailureNumber::InvalidPropertyValue);
}

}  // namespace

SpeechVoice::SpeechVoice(std::shared_ptr<SpeechEngine> engine) : m_engine(std::move(engine)) {}

SpeechVoice::~SpeechVoice() = default;

QList<VoiceToken> SpeechVoice::GetVoices() const { return m_engine->voices(); }

QList<VoiceToken> SpeechVoice::GetKnownVoices() const { return m_engine->knownVoices(); }

void SpeechVoice::setVoice(const VoiceToken& voice) { m_voice = voice; }

void SpeechVoice::setVolume(int volume) {
    // Out-of-range values throw before anything is stored, so the old value stays.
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

void SpeechVoice::Speak(const QString& text, int flags, const std::vector<int64_t>& markLines,
                        std::vector<int64_t>* markSamples) {
    std::unique_ptr<LineSource> lines;
    if (flags & SpeakFlags::IsFilename)
        lines = std::make_unique<FileLines>(text);
    else
        lines = std::make_unique<TextLines>(text);

    // The speech stops before each marked line, so that the samples so far say where it begins.
    auto speakMarked = [&](SampleSink& sink) {
        if (markLines.empty() || !markSamples) {
            m_engine->speak(m_voice, *lines, m_controls, sink);
            return;
        }
        CountingSink counted(sink);
        LinesUntil until(*lines);
        for (const int64_t mark : markLines) {
            if (mark > until.handedOut() && until.more()) {
                until.stopAt(mark);
                m_engine->speak(m_voice, until, m_controls, counted);
            }
            markSamples->push_back(counted.count());
        }
        until.stopAt(INT64_MAX);
        if (until.more())
            m_engine->speak(m_voice, until, m_controls, counted);
    };
    if (m_stream) {
        if (!m_stream->isOpen())
            throw Failure(QStringLiteral("The WAV file stream is not open"));
        speakMarked(*m_stream);
        return;
    }
    AudioOutput output;
    speakMarked(output);
    // Reached only when every speak call returned; a throw skips it.
    output.finish();
}

std::shared_ptr<SpeechVoice> CreateSpeechVoice() { return std::make_shared<SpeechVoice>(TheSpeechEngine()); }

}  // namespace tonalith
