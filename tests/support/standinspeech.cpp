#include "standinspeech.h"

#include "common/failure.h"
#include "voice/speak.h"
#include "voice/speechengine.h"

#include <QMutexLocker>

namespace tonalith::testkit {

QList<VoiceToken> StandInBackend::listVoices() {
    QMutexLocker lock(&m_mutex);
    QList<VoiceToken> voices;
    for (const QString& name : m_names)
        voices.append({key() + QLatin1Char(':') + name, name});
    return voices;
}

void StandInBackend::speak(const QString& voiceKey, LineSource& lines, const SpeechControls& controls,
                           SampleSink& sink) {
    Spoken record{voiceKey, {}, controls.volume.load(), controls.rate.load()};
    std::string line;
    while (lines.next(line))
        record.lines.push_back(line);
    QString failure;
    std::function<void()> action;
    {
        QMutexLocker lock(&m_mutex);
        m_spoken.append(record);
        failure = m_failure;
        action = m_whileSpeaking;
    }
    if (action)
        action();
    if (!failure.isEmpty())
        throw Failure(failure);
    const std::vector<int16_t> tone(SamplesPerLine, Amplitude);
    for (size_t i = 0; i < record.lines.size(); ++i)
        sink.write(tone.data(), tone.size());
}

void StandInBackend::setVoiceNames(QStringList names) {
    QMutexLocker lock(&m_mutex);
    m_names = std::move(names);
}

bool StandInBackend::speaksScript(const QString&, QChar::Script script) const {
    QMutexLocker lock(&m_mutex);
    return !m_refused.contains(script);
}

void StandInBackend::refuseScript(QChar::Script script) {
    QMutexLocker lock(&m_mutex);
    m_refused << script;
}

void StandInBackend::failWith(QString description) {
    QMutexLocker lock(&m_mutex);
    m_failure = std::move(description);
}

void StandInBackend::whileSpeaking(std::function<void()> action) {
    QMutexLocker lock(&m_mutex);
    m_whileSpeaking = std::move(action);
}

QList<Spoken> StandInBackend::spoken() const {
    QMutexLocker lock(&m_mutex);
    return m_spoken;
}

StandInSpeech::StandInSpeech(QStringList voiceNames) {
    auto backend = std::make_unique<StandInBackend>(std::move(voiceNames));
    m_backend = backend.get();
    std::vector<std::unique_ptr<SpeechBackend>> backends;
    backends.push_back(std::move(backend));
    m_engine = std::make_shared<SpeechEngine>(std::move(backends));
    InstallSpeechEngineFactory([this] {
        if (!m_creationFailure.isEmpty())
            throw Failure(m_creationFailure);
        return m_engine;
    });
}

StandInSpeech::~StandInSpeech() {
    CurrentVoice.reset();
    InstallSpeechEngineFactory({});
}

void StandInSpeech::failCreation(QString description) { m_creationFailure = std::move(description); }

}  // namespace tonalith::testkit
