#pragma once
// espeak-ng's voices: every voice its data lists. espeak-ng speaks at 22,050 Hz itself.

#include "speechbackend.h"

namespace tonalith {

class EspeakBackend final : public SpeechBackend {
public:
    EspeakBackend() = default;
    ~EspeakBackend() override;

    QString key() const override { return QStringLiteral("espeak"); }
    QList<VoiceToken> listVoices() override;
    void speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls, SampleSink& sink) override;
    // The phonemes espeak-ng makes of the line (its ASCII names, a space between words).
    std::string reading(const QString& voiceKey, const std::string& line, bool asIs) override;
    std::string handed(const QString& voiceKey, const std::string& line) override;

private:
    enum class State { Unstarted, Ready, Unavailable };
    bool ensureStarted();
    // Makes the voice current, each line its own clause; throws "Class not registered" when it
    // cannot be loaded.
    void useVoice(const QString& voiceKey);
    // The line as the current voice is to read it.
    static std::string spokenLine(const std::string& line);

    State m_state = State::Unstarted;
};

// espeak-ng's speed in words per minute for a rate: its normal 175 times the speed factor,
// no slower than the slowest it can speak.
int EspeakWordsPerMinute(int rate);

}  // namespace tonalith
