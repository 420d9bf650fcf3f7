#pragma once
// Speaking one chunk file into a WAV file, or a short text aloud, with the voice, volume and
// rate chosen on the window.

#include "speechbackend.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tonalith {

class SpeechVoice;

// The window's choices, read afresh for every call: the voice list's selected position (-1 for
// none: the engine's default voice), the volume 0 to 100 and the rate -10 to 10. A run fixes its
// voice when it starts: voiceId then names it, and it is spoken with without the voices being
// listed again (eSpeak NG reads hundreds of voice files to list them).
struct SpeechSettings {
    int voiceIndex;
    int volume;
    int rate;
    QString voiceId{};
};

// The voice at a position of the list as the engines last gave it; the first for -1 (the
// engine's default). None when the position is past the list or no engine can be asked.
std::optional<VoiceToken> ListedVoiceAt(int voiceIndex);

// The voice object of the window's speech call in progress, or null. The volume and rate
// sliders apply their changes to it while it is set. After a failed speech it stays set until
// the next call. Set and read on the window's thread only: a speech call on another thread (the
// command line converts on workers) speaks through a voice object of its own and leaves this
// one alone.
extern std::shared_ptr<SpeechVoice> CurrentVoice;

// With a WAV path, speaks the content of the text file textOrPath into that WAV file (created or
// replaced); with an empty WAV path, speaks textOrPath itself aloud. Returns when the speech has
// ended; the synthesis runs on a worker thread while the caller's event loop keeps turning.
// Failures outside the speaking are reported with the error report and the call goes on. When
// the speaking fails the WAV file is removed, so the caller finds none; a voice whose engine
// cannot be created is told to the user, any other speaking failure is silent. With markLines
// (lines of the text counted from 0, ascending), markSamples receives the sample of the WAV at
// which each of them begins.
void SaveToWAV(const QString& textOrPath, const QString& wavPath, const SpeechSettings& settings,
               const std::vector<int64_t>& markLines = {}, std::vector<int64_t>* markSamples = nullptr);

// Whether the chosen voice speaks every letter and digit of the text file's content (UTF-8); false
// when some are of a script it does not know, which it passes over in silence. True when that
// cannot be told (no speech engine, no such voice, an unreadable file): speaking tells of those.
bool VoiceSpeaksAllOf(const QString& textPath, const SpeechSettings& settings);

// The same for many texts and one voice: the voice is found once, by its id when the settings
// carry one, else by its position in the voice list as the engines last gave it.
class VoiceCoverage {
public:
    explicit VoiceCoverage(const SpeechSettings& settings);
    bool speaksAllOf(const QString& textPath) const;

private:
    std::shared_ptr<SpeechVoice> m_voice;  // null where it cannot be told
};

inline const QString AnotherVoiceHint = QStringLiteral("Please try selecting another voice from the dropdown.");

}  // namespace tonalith
