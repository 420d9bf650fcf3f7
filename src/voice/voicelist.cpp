#include "voicelist.h"

#include "speechvoice.h"

#include "common/dialogs.h"
#include "common/failure.h"
#include "common/settings.h"
#include "common/trap.h"

namespace tonalith {

bool FillVoiceList(VoiceListSink& list, bool quiet) {
    Trap trap("", Trap::Mode::Silent);
    std::shared_ptr<SpeechVoice> voice;
    trap.at(1, [&] { voice = CreateSpeechVoice(); });
    if (voice) {
        trap.at(2, [&] { list.clear(); });
        trap.at(3, [&] {
            for (const VoiceToken& token : voice->GetVoices())
                list.addItem(token.description);
        });
        trap.at(4, [&] {
            // A stored choice that is no usable number (too large to read, say) is ignored like
            // one past the end of the list: it must not cost the voice list itself.
            int stored = -1;
            try {
                stored = TextToInt(GetSetting(QStringLiteral("Combo1"), 0));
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
