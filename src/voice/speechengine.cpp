/*
 * Joins the backends into one engine. The voice list is every backend's voices in order, kept in a
 * cache that can be read while a synthesis holds m_synthesis. speak, reading and handed each take
 * that lock, find the backend by the part of the voice id before the colon, and pass it the rest.
 * Speech reaches the backend's sink through a VolumeSink. TheSpeechEngine hands out an installed
 * factory's engine, or else one built-in engine made on first use.
 */
#include "speechengine.h"

#include "common/failure.h"
#include "espeakbackend.h"
#include "flitebackend.h"

#include <QMutex>

#include <cmath>
#include <vector>

namespace tonalith {
namespace {

// Scales each block to the voice's volume as it passes: loudness is linear in the volume.
class VolumeSink final : public SampleSink {
public:
    VolumeSink(SampleSink& target, const SpeechControls& controls) : m_target(target), m_controls(controls) {}

    // The volume is loaded once per block, so a change made while speaking applies from the next
    // block. At 100 or above the block passes untouched. Below that, each sample is multiplied and
    // then divided in int, truncating toward zero: at volume 50, 1000 becomes 500 and -3 becomes
    // -1.
    void write(const int16_t* samples, size_t count) override {
        const int volume = m_controls.volume.load();
        if (volume >= 100) {
            m_target.write(samples, count);
            return;
        }
        m_scaled.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_scaled[i] = static_cast<int16_t>(samples[i] * volume / 100);
        m_target.write(m_scaled.data(), count);
    }

private:
    SampleSink& m_target;
    const SpeechControls& m_controls;
    std::vector<int16_t> m_scaled;
};

// The built-in backends, in list order. Their libraries keep global state: made once only.
std::vector<std::unique_ptr<SpeechBackend>> BuiltInSpeechBackends() {
    std::vector<std::unique_ptr<SpeechBackend>> backends;
    backends.push_back(std::make_unique<FliteBackend>());
    backends.push_back(std::make_unique<EspeakBackend>());
    return backends;
}

QMutex g_factoryMutex;
SpeechEngineFactory g_factory;

}  // namespace

// Rate -10 gives 1/3, 0 gives 1, 5 gives about 1.73 and 10 gives 3.
double SpeedFactor(int rate) { return std::pow(3.0, rate / 10.0); }

SpeechEngine::SpeechEngine(std::vector<std::unique_ptr<SpeechBackend>> backends) : m_backends(std::move(backends)) {}

SpeechEngine::~SpeechEngine() = default;

// Callers hold m_synthesis, since backends list voices only while no synthesis runs. The result
// also refreshes the cache that voices() falls back on.
QList<VoiceToken> SpeechEngine::listLocked() {
    QList<VoiceToken> all;
    for (const auto& backend : m_backends)
        all += backend->listVoices();
    std::lock_guard cache(m_cacheMutex);
    m_cache = all;
    m_listed = true;
    return all;
}

QList<VoiceToken> SpeechEngine::knownVoices() {
    {
        std::lock_guard cache(m_cacheMutex);
        if (m_listed)
            return m_cache;
    }
    return voices();
}

QList<VoiceToken> SpeechEngine::voices() {
    // With try_to_lock, a running synthesis makes this return the cached list at once; that list
    // is empty if no list was ever read.
    std::unique_lock synthesis(m_synthesis, std::try_to_lock);
    if (synthesis.owns_lock())
        return listLocked();
    std::lock_guard cache(m_cacheMutex);
    return m_cache;
}

void SpeechEngine::speak(const std::optional<VoiceToken>& voice, LineSource& lines, const SpeechControls& controls,
                         SampleSink& sink) {
    // Held for the whole synthesis, so another speak, reading or handed call waits. The default
    // voice is listed fresh under this same lock.
    std::lock_guard synthesis(m_synthesis);
    VoiceToken chosen;
    if (voice) {
        chosen = *voice;
    } else {
        // The engine's default voice is the first of its list.
        const QList<VoiceToken> all = listLocked();
        if (all.isEmpty())
            throw Failure(QStringLiteral("No voice is installed"));
        chosen = all.first();
    }
    QString voiceKey;
    SpeechBackend* backend = backendOf(chosen, &voiceKey);
    if (!backend)
        throw Failure(ClassNotRegistered, FailureNumber::ClassNotRegistered);
    VolumeSink scaled(sink, controls);
    backend->speak(voiceKey, lines, controls, scaled);
}

std::string SpeechEngine::reading(const VoiceToken& voice, const std::string& line, bool asIs) {
    std::lock_guard synthesis(m_synthesis);
    QString voiceKey;
    SpeechBackend* backend = backendOf(voice, &voiceKey);
    if (!backend)
        throw Failure(ClassNotRegistered, FailureNumber::ClassNotRegistered);
    return backend->reading(voiceKey, line, asIs);
}

std::string SpeechEngine::handed(const VoiceToken& voice, const std::string& line) {
    std::lock_guard synthesis(m_synthesis);
    QString voiceKey;
    SpeechBackend* backend = backendOf(voice, &voiceKey);
    if (!backend)
        throw Failure(ClassNotRegistered, FailureNumber::ClassNotRegistered);
    return backend->handed(voiceKey, line);
}

SpeechBackend* SpeechEngine::backendOf(const VoiceToken& voice, QString* voiceKey) const {
    // An id "k:v" gives backend key "k" and voice key "v". Only the first colon splits, so "k:v:w"
    // keeps "v:w". A colon at position 0, or none at all, gives null.
    const qsizetype colon = voice.id.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return nullptr;
    const QString backendKey = voice.id.left(colon);
    for (const auto& backend : m_backends) {
        if (backend->key() == backendKey) {
            *voiceKey = voice.id.mid(colon + 1);
            return backend.get();
        }
    }
    return nullptr;
}

// Takes no synthesis lock. The default voice comes from voices(), which is the cached list while
// speech runs, and speaksScript may be called from any thread.
bool SpeechEngine::speaksAll(const std::optional<VoiceToken>& voice, const QString& text) {
    std::optional<VoiceToken> chosen = voice;
    if (!chosen) {
        const QList<VoiceToken> all = voices();
        if (all.isEmpty())
            return true;
        chosen = all.first();
    }
    QString voiceKey;
    const SpeechBackend* backend = backendOf(*chosen, &voiceKey);
    if (!backend)
        return true;
    // Each script is asked about once; a text holds only a few.
    QList<QChar::Script> known;
    // Only letters and digits count. For "Ab1" the backend is asked once for 'A' (Latin). 'b' is
    // skipped because Latin is already known. It is asked once more for '1'.
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isLetterOrNumber(c))
            continue;
        const QChar::Script script = QChar::script(c);
        if (known.contains(script))
            continue;
        if (!backend->speaksScript(voiceKey, script))
            return false;
        known << script;
    }
    return true;
}

std::shared_ptr<SpeechEngine> TheSpeechEngine() {
    QMutexLocker lock(&g_factoryMutex);
    // An installed factory is called on every request and may throw. The built-in engine is a
    // function-local static made once, so its backends are created a single time.
    if (g_factory)
        return g_factory();
    static const std::shared_ptr<SpeechEngine> builtIn = std::make_shared<SpeechEngine>(BuiltInSpeechBackends());
    return builtIn;
}

void InstallSpeechEngineFactory(SpeechEngineFactory factory) {
    QMutexLocker lock(&g_factoryMutex);
    g_factory = std::move(factory);
}

bool SpeechEngineReplaced() {
    QMutexLocker lock(&g_factoryMutex);
    return static_cast<bool>(g_factory);
}

}  // namespace tonalith
