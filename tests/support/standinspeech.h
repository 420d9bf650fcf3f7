#pragma once
// A speech engine for tests: voices by name, speech that is a fixed tone per line, a record of
// what was spoken with which settings, and ways to make speaking or the engine itself fail.

#include "voice/speechbackend.h"

#include <QMutex>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonalith {
class SpeechEngine;
}

namespace tonalith::testkit {

struct Spoken {
    QString voiceKey;
    std::vector<std::string> lines;
    int volume = 0;
    int rate = 0;
};

class StandInBackend final : public SpeechBackend {
public:
    static constexpr int SamplesPerLine = 2205;
    static constexpr int16_t Amplitude = 10000;

    explicit StandInBackend(QStringList voiceNames) : m_names(std::move(voiceNames)) {}

    QString key() const override { return QStringLiteral("standin"); }
    QList<VoiceToken> listVoices() override;
    void speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls, SampleSink& sink) override;
    bool speaksScript(const QString& voiceKey, QChar::Script script) const override;

    void setVoiceNames(QStringList names);
    // From now on the voices do not speak this script (as Flite's do not speak Cyrillic).
    void refuseScript(QChar::Script script);
    // When set, speaking throws Failure with this description after recording the call.
    void failWith(QString description);
    // Runs on the speaking thread before the speech ends.
    void whileSpeaking(std::function<void()> action);
    QList<Spoken> spoken() const;

private:
    mutable QMutex m_mutex;
    QStringList m_names;
    QString m_failure;
    QList<QChar::Script> m_refused;
    std::function<void()> m_whileSpeaking;
    QList<Spoken> m_spoken;
};

// Installs an engine over one StandInBackend for the life of the object.
class StandInSpeech {
public:
    explicit StandInSpeech(QStringList voiceNames = {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                                     QStringLiteral("Gamma")});
    ~StandInSpeech();
    StandInBackend& backend() { return *m_backend; }
    // From now on the engine cannot be created: every attempt throws this description.
    void failCreation(QString description);

private:
    StandInBackend* m_backend;
    std::shared_ptr<SpeechEngine> m_engine;
    QString m_creationFailure;
};

}  // namespace tonalith::testkit
