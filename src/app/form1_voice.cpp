// Voices, volume, rate and the spoken test.
#include "form1_voice.h"

#include "form1.h"

#include "common/dialogs.h"
#include "common/settings.h"
#include "common/trap.h"
#include "common/wait.h"
#include "voice/speechvoice.h"
#include "voice/voicelist.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace tonalith {
namespace {

// The drop-down list as the catalogue fills it. Filling raises no change of the selection (so
// the stored choice is not overwritten before it is read back); selecting does.
class ComboVoiceList final : public VoiceListSink {
public:
    explicit ComboVoiceList(QComboBox* combo) : m_combo(combo) {}
    void clear() override {
        const QSignalBlocker quiet(m_combo);
        m_combo->clear();
    }
    void addItem(const QString& text) override {
        const QSignalBlocker quiet(m_combo);
        m_combo->addItem(text);
        m_combo->setCurrentIndex(-1);  // a drop-down list selects its first item by itself
    }
    int count() const override { return m_combo->count(); }
    void setSelected(int position) override { m_combo->setCurrentIndex(position); }

private:
    QComboBox* m_combo;
};

const QString RefusalMessage = QStringLiteral("You can not adjust because file is being saved now.");
const QString AddVoicesAddress = QStringLiteral("https://duckduckgo.com/?q=espeak-ng%20flite%20voices");

// Puts a slider back to its stored position without raising its change handler again, so a
// refused change shows its message once. A stored value outside the range cannot be set.
void RestoreSlider(QSlider* slider, const QString& key, int absent) {
    const int stored = TextToInt(GetSetting(key, absent));
    if (stored < slider->minimum() || stored > slider->maximum())
        throw Failure(QStringLiteral("Invalid property value"), FailureNumber::InvalidPropertyValue);
    const QSignalBlocker quiet(slider);
    slider->setValue(stored);
}

}  // namespace

bool FillVoiceList(QComboBox* list, bool quiet) {
    ComboVoiceList sink(list);
    return FillVoiceList(sink, quiet);
}

SpeechSettings CurrentSpeechSettings(const Form1& form) {
    return SpeechSettings{form.Combo1->currentIndex(), form.Slider1->value(), form.Slider2->value()};
}

void Form1::voiceChosen() {
    if (IsSaving) {
        // The run speaks in the voice chosen at Start. The list refuses the user's own changes
        // (voicecombobox.h); one made by other means gives way, and the list shows that voice again.
        const QSignalBlocker quiet(Combo1);
        Combo1->setCurrentIndex(m_chosenVoice);
        return;
    }
    m_chosenVoice = Combo1->currentIndex();
    // A failing store must not take the program down from inside the list's event.
    try {
        StoreVoiceChoice(Combo1->currentIndex(), Combo1->currentText());
    } catch (...) {
        tell(CurrentFailureDescription());
    }
}

void Form1::refreshVoices() {
    // The Refresh List button's statements, by the numbers its error report shows.
    enum class RefreshLine { Fill = 100, Tell = 102 };
    if (IsSaving)
        return;  // refilling would change the voice list under the run
    Trap trap(Literal::PushButton8_Click);
    const bool filled = trap.value(RefreshLine::Fill, false, [&] { return FillVoiceList(Combo1, false); });
    if (filled) {
        trap.at(RefreshLine::Tell, [&] {
            tell(
                QStringLiteral("Done.\r\rList has been refreshed with the latest voices found in the installed "
                               "speech engines (eSpeak NG and Flite)."));
        });
    }
}

void Form1::offerMoreVoices() {
    // The Add Voices button's statements, by the numbers its error report shows.
    enum class MoreVoicesLine { Address = 100, Ask = 102, Open = 104 };
    Trap trap(Literal::PushButton6_Click);
    QString address;
    trap.at(MoreVoicesLine::Address, [&] { address = AddVoicesAddress; });
    bool wanted = true;
    trap.at(MoreVoicesLine::Ask, [&] {
        wanted = askYesNo(QStringLiteral(
            "This software uses eSpeak NG and Flite as its text-to-speech engines. If you would like to add voices, "
            "you need to:\r\n\r\n1. Install them with your system's package manager (voices for eSpeak NG or "
            "Flite).\r\n2. Click the 'Refresh List' button in this software.\r\n\r\nWould you like to see the "
            "voices available for download on the web?"));
    });
    if (!wanted)
        return;
    trap.at(MoreVoicesLine::Open, [&] { OpenOrTell(address); });
}

namespace {
// The statements of both sliders' change handlers (one body, two report names), by the
// numbers their error reports show.
enum class SliderLine { Label = 102, Store = 104, Apply = 112, Refuse = 114, PutBack = 116 };

// The shared body of both sliders: refuse during a run (and put the slider back from the
// store), otherwise show, store and apply the new position. During a run the sliders are
// disabled; a change still made, by a screen reader's value for one, is refused here.
void SliderChange(bool saving, const char* literal, QSlider* slider, QLabel* label, const QString& caption,
                  const QString& key, int absent, void (SpeechVoice::*apply)(int)) {
    Trap trap(literal);
    if (saving) {
        trap.at(SliderLine::Refuse, [&] { tell(RefusalMessage); });
        trap.at(SliderLine::PutBack, [&] { RestoreSlider(slider, key, absent); });
        return;
    }
    const int position = slider->value();
    trap.at(SliderLine::Label, [&] { label->setText(caption + QString::number(position)); });
    trap.at(SliderLine::Store, [&] { SaveSetting(key, QString::number(position)); });
    Q_ASSERT(OnMainThread());  // CurrentVoice belongs to the window's thread
    if (CurrentVoice)
        trap.at(SliderLine::Apply, [&] { ((*CurrentVoice).*apply)(position); });
}
}  // namespace

void Form1::volumeChanged() {
    SliderChange(IsSaving, Literal::Slider1_Change, Slider1, lblVolume, QStringLiteral("Volume Level = "),
                 QStringLiteral("Volume Level"), 100, &SpeechVoice::setVolume);
}

void Form1::rateChanged() {
    SliderChange(IsSaving, Literal::Slider2_Change, Slider2, lblSpeed, QStringLiteral("Speech Rate = "),
                 QStringLiteral("Speech Rate"), -3, &SpeechVoice::setRate);
}

void Form1::speakTestPhrase() {
    // The Test Speed button's statements, by the numbers its error report shows.
    enum class TestPhraseLine {
        MarkBusy = 102,
        ShowBusy = 104,
        Yield = 106,
        Speak = 108,
        ShowIdle = 110,
        MarkIdle = 112
    };
    Trap trap(Literal::PushButton14_Click);
    if (IsSaving)
        return;
    trap.at(TestPhraseLine::MarkBusy, [&] {
        m_speakingTest = true;  // the controls refused meanwhile say why: the test phrase
        IsSaving = true;
    });
    trap.at(TestPhraseLine::ShowBusy, [&] { setMousePointer(MousePointer::Busy); });
    trap.at(TestPhraseLine::Yield, [&] { YieldEvents(); });
    trap.at(TestPhraseLine::Speak,
            [&] { SaveToWAV(QStringLiteral("This is a test"), QString(), CurrentSpeechSettings(*this)); });
    trap.at(TestPhraseLine::ShowIdle, [&] { setMousePointer(MousePointer::Default); });
    trap.at(TestPhraseLine::MarkIdle, [&] {
        IsSaving = false;
        m_speakingTest = false;
    });
}

}  // namespace tonalith
