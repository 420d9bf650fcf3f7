#include "cli/voices.h"

#include "common/failure.h"
#include "common/settings.h"

#include "voice/speechvoice.h"
#include "voice/voicelist.h"

namespace tonalith::cli {

QStringList VoiceNames() {
    QStringList names;
    for (const VoiceToken& voice : CreateSpeechVoice()->GetVoices())
        names << voice.description;
    return names;
}

std::optional<int> FindVoice(const QString& answer, const QStringList& names, QString* error) {
    bool isNumber = false;
    const int number = answer.toInt(&isNumber);
    if (isNumber) {
        if (number >= 0 && number < names.size())
            return number;
        *error = names.isEmpty() ? QStringLiteral("there are no voices installed")
                                 : QStringLiteral(
                                       "there is no voice %1; the voices are numbered 0 to %2 "
                                       "(tonalith-cli voices lists them)")
                                       .arg(answer)
                                       .arg(names.size() - 1);
        return std::nullopt;
    }
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(answer, Qt::CaseInsensitive) == 0)
            return i;
    QList<int> containing;
    for (int i = 0; i < names.size(); ++i)
        if (!answer.isEmpty() && names[i].contains(answer, Qt::CaseInsensitive))
            containing << i;
    if (containing.size() == 1)
        return containing.first();
    if (containing.isEmpty()) {
        *error = QStringLiteral("no voice is called \"%1\" (tonalith-cli voices lists them)").arg(answer);
    } else {
        QStringList found;
        for (int i : containing)
            found << QStringLiteral("%1 %2").arg(i).arg(names[i]);
        *error = QStringLiteral("\"%1\" names %2 voices: %3; give the number or more of the name")
                     .arg(answer)
                     .arg(containing.size())
                     .arg(found.join(QStringLiteral(", ")));
    }
    return std::nullopt;
}

namespace {

int StoredNumber(const QString& key, int absent, int lowest, int highest) {
    try {
        const int stored = TextToInt(GetSetting(key, absent));
        return stored >= lowest && stored <= highest ? stored : absent;
    } catch (const Failure&) {
        return absent;
    }
}

}  // namespace

SpeechChoice StoredSpeechChoice(const QStringList& voices) {
    SpeechChoice choice;
    try {
        const int position = StoredVoicePosition(voices);
        choice.voiceIndex = position >= 0 && position < voices.size() ? position : -1;
    } catch (const Failure&) {
        choice.voiceIndex = -1;  // the window then selects nothing either
    }
    choice.volume = StoredNumber(QStringLiteral("Volume Level"), 100, 0, 100);
    choice.rate = StoredNumber(QStringLiteral("Speech Rate"), -3, -10, 10);
    return choice;
}

}  // namespace tonalith::cli
