#pragma once
// The voices as the window's voice list shows them, and the speech choices the tool starts
// from: the window's own, read from the settings store, so the tool speaks like the window.

#include <QString>
#include <QStringList>

#include <optional>

namespace tonalith::cli {

// The display names of the installed voices in the window's list order: the voice numbered n
// (from 0) is the window's list position n. Throws Failure when speech is not available.
QStringList VoiceNames();

// The voice a --voice answer names: a number as `voices` lists it, or a name matched against
// the display names without regard to letter case (the whole name, else the one name that
// contains the answer). nullopt with *error set when it names none, or several.
std::optional<int> FindVoice(const QString& answer, const QStringList& names, QString* error);

// The speech choices stored by the window (the voice by name or position as the window selects
// it, "Volume Level", "Speech Rate"; absent: 0, 100 and -3) for the voices named. A stored voice
// position outside the list selects nothing there, so the engine's default voice (-1) speaks; an
// unreadable or out-of-range volume or rate gives the window's default.
struct SpeechChoice {
    int voiceIndex = -1;
    int volume = 100;
    int rate = -3;
};
SpeechChoice StoredSpeechChoice(const QStringList& voices);

}  // namespace tonalith::cli
