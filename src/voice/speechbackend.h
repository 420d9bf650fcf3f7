#pragma once
// One synthesizer under the speech engine (espeak-ng, Flite, or a stand-in in tests): it lists
// its voices and speaks lines of text with one of them into 22,050 Hz mono samples.

#include "samplesink.h"

#include <QChar>
#include <QList>
#include <QString>

#include <atomic>
#include <string>
#include <string_view>

namespace tonalith {

// A voice as the engine lists it: a token that names it for the engine, and its display name.
struct VoiceToken {
    QString id;           // "<engine key>:<voice key>", stable between listings
    QString description;  // says voice, language and engine
    bool operator==(const VoiceToken&) const = default;
};

// The text to speak, one line at a time (UTF-8, without its line ending).
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line; false at the end.
    virtual bool next(std::string& line) = 0;
};

// Volume and rate of the voice that speaks. They may change while it speaks; the rate is read
// again for each stretch of text, the volume for each block of samples.
struct SpeechControls {
    std::atomic<int> volume{100};  // 0 to 100, linear; 100 is the engine's normal loudness
    std::atomic<int> rate{0};      // -10 to 10; 0 is the engine's normal speed
};

// The speed factor of a rate: 3^(rate/10), one third to three times the normal speed.
double SpeedFactor(int rate);

// Where a reading shows a pause: between two of its words.
inline constexpr std::string_view ReadingPause = "|";

class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    // The key before the ":" of this backend's voice tokens.
    virtual QString key() const = 0;
    // This backend's voices in a stable order. Called only while no synthesis runs.
    virtual QList<VoiceToken> listVoices() = 0;
    // Speaks every line of the source with the voice (the part of its id after the ":"), each line
    // as its own clause. Throws Failure "Class not registered" when the voice cannot be loaded.
    virtual void speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls,
                       SampleSink& sink) = 0;
    // The engine's own reading of a line as speak() would hand it over, without speaking it:
    // what the voice will say, for checks, with ReadingPause between the parts it pauses between
    // (clauses, phrases). Called only while no synthesis runs. A backend that hands lines over
    // unchanged has the line itself.
    // With asIs, the line is handed over as it is, without the backend's rewriting: what the
    // engine itself makes of a form.
    virtual std::string reading(const QString& voiceKey, const std::string& line, bool asIs) {
        (void)voiceKey;
        (void)asIs;
        return line;
    }
    // The text the engine is handed for a line of a chunk file when the voice speaks it. Called
    // only while no synthesis runs.
    virtual std::string handed(const QString& voiceKey, const std::string& line) {
        (void)voiceKey;
        return line;
    }
    // Whether the voice speaks the letters and digits of this script; those of a script it does
    // not know pass in silence. Called from any thread, also while a synthesis runs.
    virtual bool speaksScript(const QString& voiceKey, QChar::Script script) const {
        Q_UNUSED(voiceKey);
        Q_UNUSED(script);
        return true;
    }
};

inline const QString ClassNotRegistered = QStringLiteral("Class not registered");

}  // namespace tonalith
