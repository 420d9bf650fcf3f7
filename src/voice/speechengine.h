#pragma once
// The speech engine: one voice list over all its backends (Flite first, then espeak-ng) in a
// stable order, and speaking with one of them. One synthesis runs at a time; the voice list
// can be read meanwhile (it is then the list as last read, so reading never waits for speech).

#include "speechbackend.h"

#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonalith {

class SpeechEngine {
public:
    explicit SpeechEngine(std::vector<std::unique_ptr<SpeechBackend>> backends);
    ~SpeechEngine();
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // Every voice, backends in order, each backend's voices in its own order.
    QList<VoiceToken> voices();
    // The list as it was last read, or read now when it never was. For a run that works from a
    // voice chosen off a list already shown: reading eSpeak NG's hundreds of voice files again
    // takes a fifth of a second, and the list the choice was made from is the one that counts.
    QList<VoiceToken> knownVoices();
    // Speaks the lines with the voice, or with the first voice of the list when none is given.
    // Waits while another synthesis runs. Throws Failure; "Class not registered" when the
    // voice's backend is missing or cannot load it.
    void speak(const std::optional<VoiceToken>& voice, LineSource& lines, const SpeechControls& controls,
               SampleSink& sink);
    // The voice's backend's reading of a line (espeak-ng: its phonemes; Flite: the words it
    // says): what that voice will say for it. Waits while a synthesis runs, as the engines keep
    // their state in globals. Throws Failure "Class not registered" as speak() does.
    // With asIs, the line is handed to the engine unchanged (see SpeechBackend::reading).
    std::string reading(const VoiceToken& voice, const std::string& line, bool asIs = false);
    // The text the voice's backend hands its engine for a line of a chunk file.
    std::string handed(const VoiceToken& voice, const std::string& line);

    // Whether the voice (or the default voice) speaks every letter and digit of the text. True
    // when that cannot be told: no voice at all, or a voice whose backend is missing (speaking
    // it fails and says so).
    bool speaksAll(const std::optional<VoiceToken>& voice, const QString& text);

private:
    QList<VoiceToken> listLocked();
    // The backend of a voice token and the voice's key within it; null when there is none.
    SpeechBackend* backendOf(const VoiceToken& voice, QString* voiceKey) const;

    std::vector<std::unique_ptr<SpeechBackend>> m_backends;
    std::mutex m_synthesis;  // held for a whole synthesis and while listing
    std::mutex m_cacheMutex;
    QList<VoiceToken> m_cache;
    bool m_listed = false;  // m_cache holds a list read
};

// The engine behind every voice object, made on first use: Flite's voices, then espeak-ng's.
// Throws Failure when it cannot be made.
std::shared_ptr<SpeechEngine> TheSpeechEngine();

// Replaces how the engine is obtained (tests install stand-ins, or a factory that throws to
// stand for a system without speech); an empty factory restores the built-in engine.
using SpeechEngineFactory = std::function<std::shared_ptr<SpeechEngine>()>;
void InstallSpeechEngineFactory(SpeechEngineFactory factory);
// Whether a factory of the caller's own is installed.
bool SpeechEngineReplaced();

}  // namespace tonalith
