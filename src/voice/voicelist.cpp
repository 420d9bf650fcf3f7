#include "voicelist.h"

#include "speechvoice.h"

#include "common/dialogs.h"
#include "common/failure.h"
#include "common/settings.h"
#include "common/trap.h"

namespace tonalith {

namespace {
const QString PositionSetting = QStringLiteral("Combo1");
}

int StoredVoicePosition(const QStringList& names) {
    const QString name = GetSetting(VoiceNameSetting, QString());
    if (!name.isEmpty() && names.contains(name)) {
        // Two voices may share a name; the stored position tells which one was chosen.
        try {
            const int position = TextToInt(GetSetting(PositionSetting, 0));
            if (names.value(position) == name)
                return position;
        } catch (const Failure&) {}
        return static_cast<int>(names.indexOf(name));
    }
    return TextToInt(GetSetting(PositionSetting, 0));
}

void StoreVoiceChoice(int position, const QString& name) {
    SaveSetting(PositionSetting, QString::number(position));
    SaveSetting(VoiceNameSetting, position < 0 ? QString() : name);
}

bool FillVoiceList(VoiceListSink& list, bool quiet) {
    Trap trap("", Trap::Mode::Silent);
    std::shared_ptr<SpeechVoice> voice;
    trap.at(1, [&] { voice = CreateSpeechVoice(); });
    if (voice) {
        QStringList names;
        trap.at(2, [&] { list.clear(); });
        trap.at(3, [&] {
            for (const VoiceToken& token : voice->GetVoices()) {
                list.addItem(token.description);
                names << token.description;
            }
        });
        trap.at(4, [&] {
            // A stored choice that is no usable number (too large to read, say) is ignored like
            // one past the end of the list: it must not cost the voice list itself.
            int stored = -1;
            try {
                stored = StoredVoicePosition(names);
            } catch (const Failure&) {
                stored = -1;
            }
            if (stored < list.count())
                list.setSelected(stored);
        });
    }
    if (voice && !trap.failed())
        return true;
    if (!quiet)
        tell(NoVoicesMessage);
    return false;
}

}  // namespace tonalith
