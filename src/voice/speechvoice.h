#pragma once
// The voice object: created anew for each speech call, it lists the installed voices, takes
// the voice, volume, rate and output to use, and speaks a text or the content of a text file.
// Volume and rate may be changed from another thread while it speaks; they apply at once.

#include "speechbackend.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tonalith {

class SpeechEngine;
class WavFileStream;

namespace SpeakFlags {
inline constexpr int Text = 0;        // speak the text itself
inline constexpr int IsFilename = 4;  // the text is a file path: speak the file's content
}  // namespace SpeakFlags

class SpeechVoice {
public:
    explicit SpeechVoice(std::shared_ptr<SpeechEngine> engine);
    ~SpeechVoice();

    // The installed voices, in the same order on every call.
    QList<VoiceToken> GetVoices() const;
    // The list as the engine last read it (see SpeechEngine::knownVoices).
    QList<VoiceToken> GetKnownVoices() const;
    // Later speech uses this voice; without one the engine's default voice speaks.
    void setVoice(const VoiceToken& voice);
    const std::optional<VoiceToken>& voice() const { return m_voice; }

    // 0 to 100, and -10 to 10; anything else throws "Invalid property value".
    void setVolume(int volume);
    void setRate(int rate);
    int volume() const;
    int rate() const;

    // Speech goes into the stream; with none, to the default audio output. Not owned.
    void setAudioOutputStream(WavFileStream* stream);
    WavFileStream* audioOutputStream() const { return m_stream; }

    // Speaks and returns when the speech has ended. Throws Failure with a description. With
    // markLines (lines counted from 0, ascending), markSamples receives for each the number of
    // samples spoken before that line begins: the speech stops there and goes on from the line.
    void Speak(const QString& text, int flags, const std::vector<int64_t>& markLines = {},
               std::vector<int64_t>* markSamples = nullptr);
    // Whether the voice in use speaks every letter and digit of the text (see SpeechEngine).
    bool speaksAll(const QString& text) const;

private:
    std::shared_ptr<SpeechEngine> m_engine;
    std::optional<VoiceToken> m_voice;
    SpeechControls m_controls;
    WavFileStream* m_stream = nullptr;
};

// A new voice object over the engine; throws Failure when speech is not available.
std::shared_ptr<SpeechVoice> CreateSpeechVoice();

}  // namespace tonalith
