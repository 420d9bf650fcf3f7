// The window's voice list, the Refresh List and Add Voices buttons, the volume and rate
// sliders and the Test Speed button, over a stand-in speech engine.
#include "app/form1.h"
#include "app/form1_voice.h"
#include "app/form1runhost.h"
#include "conversion/conversionrun.h"
#include "support/scripteddialogs.h"
#include "support/stageswith.h"
#include "support/standinspeech.h"
#include "support/testenv.h"

#include "common/appinfo.h"
#include "common/paths.h"
#include "common/settings.h"
#include "voice/speak.h"
#include "voice/speechvoice.h"
#include "voice/voicelist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {

const QString Refusal = QStringLiteral("You can not adjust because file is being saved now.");
// The texts that tell a Linux user where voices come from, character for character.
const QString NoVoices = QStringLiteral(
    "No voices found. Install eSpeak NG or Flite voices with your system's package manager (for example the "
    "packages espeak-ng-data or flite), then start this software again.");
const QString Refreshed = QStringLiteral(
    "Done.\r\rList has been refreshed with the latest voices found in the installed speech engines (eSpeak NG and "
    "Flite).");
const QString AddVoicesQuestion = QStringLiteral(
    "This software uses eSpeak NG and Flite as its text-to-speech engines. If you would like to add voices, you need "
    "to:\r\n\r\n1. Install them with your system's package manager (voices for eSpeak NG or Flite).\r\n2. Click the "
    "'Refresh List' button in this software.\r\n\r\nWould you like to see the voices available for download on the "
    "web?");
const QString AddVoicesSearch = QStringLiteral("https://duckduckgo.com/?q=espeak-ng%20flite%20voices");

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace

// Each case stores a position under "Combo1" (or stores nothing) and fills the list with the three
// voices Alpha, Beta and Gamma from testkit::StandInSpeech. A position outside 0 to 2, such as "3"
// or "-1", selects nothing. The cases expect a leading whole number to be read from the text, so
// "1.4" selects Beta at 1 and "2 voices" selects Gamma at 2. With nothing stored, the first voice
// is selected.
TEST(VoiceList, StoredChoiceIsSelectedWhenThereIsSuchAVoice) {
    struct Case {
        const char* stored;  // nullptr: never stored
        int selected;
    } cases[] = {{nullptr, 0}, {"2", 2}, {"3", -1}, {"-1", -1}, {"1.4", 1}, {"2 voices", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // Settings persist between cases, so each case starts from cleared settings.
        testkit::ClearSettings();
        if (c.stored)
            SaveSetting(QStringLiteral("Combo1"), QString::fromLatin1(c.stored));
        testkit::StandInSpeech speech;
        testkit::ScriptedDialogs dialogs;
        Form1 form;
        EXPECT_TRUE(FillVoiceList(form.Combo1, false));
        EXPECT_EQ(Items(form.Combo1), (QStringList{"Alpha", "Beta", "Gamma"}));
        EXPECT_EQ(form.Combo1->currentIndex(), c.selected);
        // Filling stores nothing of its own; selecting stores the position it selected.
        if (c.selected >= 0) {
            // Selecting writes the position back in its plain form, so a stored "1.4" becomes "1".
            EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QString::number(c.selected));
        } else {
            // When nothing was selected, the stored text is left exactly as it was, even when it
            // is out of range.
            EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QString::fromLatin1(c.stored));
        }
    }
}

TEST(VoiceList, ChoosingAVoiceIsRememberedForTheNextStart) {
    testkit::ClearSettings();
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    {
        Form1 form;
        ASSERT_TRUE(FillVoiceList(form.Combo1, false));
        // Each change of the current index stores that index at once, before any restart.
        form.Combo1->setCurrentIndex(1);
        EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QStringLiteral("1"));
        // An index of -1 (no voice) is stored too, as "-1".
        form.Combo1->setCurrentIndex(-1);
        EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QStringLiteral("-1"));
        // Selecting 1 again leaves "1" stored when the form is destroyed at the closing brace, and
        // the restarted form reads that value.
        form.Combo1->setCurrentIndex(1);
    }
    Form1 restarted;
    ASSERT_TRUE(FillVoiceList(restarted.Combo1, false));
    EXPECT_EQ(restarted.Combo1->currentIndex(), 1);
}

// While a run goes on the voice list keeps the voice chosen at Start: it is disabled, its tooltip
// says why, no message comes, it does not open, and neither a click, keys, the wheel nor a screen
// reader's open action change it. Once the run is over it works as before, its tooltip the voice.
TEST(VoiceList, KeepsItsVoiceDuringARunAndSaysWhy) {
    testkit::ClearSettings();
    testkit::ScriptedDialogs dialogs;  // any message fails the test
    Form1 form;
    form.show();
    QComboBox* combo = form.Combo1;
    // The items are added directly rather than through FillVoiceList, so this test does not depend
    // on any speech engine.
    combo->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    combo->setCurrentIndex(1);
    const QPoint middle = combo->rect().center();
    // A full click is a press with the left button held, then a release with no button held. It
    // lands on the centre of the closed list.
    auto click = [combo, middle] {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(middle), QPointF(combo->mapToGlobal(middle)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(combo, &event);
        }
    };
    auto key = [combo](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(combo, &event);
    };
    const std::pair<const char*, std::function<void()>> gestures[] = {
        {"a click", click},
        {"the down arrow", [&] { key(Qt::Key_Down); }},
        {"the up arrow", [&] { key(Qt::Key_Up); }},
        {"End", [&] { key(Qt::Key_End); }},
        {"Page Down", [&] { key(Qt::Key_PageDown); }},
        {"a letter that finds a voice", [&] { key(Qt::Key_T, Qt::NoModifier, QStringLiteral("t")); }},
        {"F4", [&] { key(Qt::Key_F4); }},
        {"Alt and the down arrow", [&] { key(Qt::Key_Down, Qt::AltModifier); }},
        {"space", [&] { key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); }},
        {"the wheel",
         [&] {
             // An angle delta of (0, -120) is one wheel notch downward, which would move an
             // enabled list to the next item.
             QWheelEvent wheel(QPointF(middle), QPointF(combo->mapToGlobal(middle)), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(combo, &wheel);
         }},
        {"a screen reader's open action", [&] { combo->showPopup(); }},
    };
    // Setting IsSaving is what marks the run here. The expectations below show that it disables
    // the list and changes its tooltip.
    form.IsSaving = true;
    for (const auto& [name, gesture] : gestures) {
        SCOPED_TRACE(name);
        gesture();
        // Queued events are delivered before checking, so a popup or index change that one of the
        // gestures queued would show up now.
        QApplication::processEvents();
        EXPECT_EQ(combo->currentIndex(), 1);
        EXPECT_FALSE(combo->view()->isVisible());
    }
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_TRUE(combo->toolTip().startsWith(QStringLiteral("Not available while a conversion is running.")))
        << combo->toolTip().toStdString();
    // The stored choice is untouched, because no gesture reached the list.
    EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QStringLiteral("1"));

    form.IsSaving = false;
    // Clearing IsSaving gives the tooltip back as the current voice's text, "second".
    EXPECT_EQ(combo->toolTip(), QStringLiteral("second"));
    key(Qt::Key_Down);
    // The down arrow moves from 1 to 2 once the list is enabled again.
    EXPECT_EQ(combo->currentIndex(), 2);
    click();
    EXPECT_TRUE(combo->view()->isVisible());
    // The popup is closed so it does not outlive the form.
    combo->hidePopup();
}

// The longest name among the installed voices is wider than the closed list at the window's
// design size: the open list shows it whole, the tooltip gives it whole, and the window keeps
// its size.
TEST(VoiceList, TheLongestInstalledVoiceNameCanBeReadWhole) {
    testkit::ClearSettings();
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    form.show();
    const QSize design = form.size();
    QComboBox* combo = form.Combo1;
    // No testkit::StandInSpeech is made here, so the list is filled quietly from the voices
    // actually installed, and the test requires at least one.
    ASSERT_TRUE(FillVoiceList(combo, true));
    int longest = 0;
    // The strict comparison keeps the first of several names of equal length.
    for (int i = 1; i < combo->count(); ++i)
        if (combo->itemText(i).size() > combo->itemText(longest).size())
            longest = i;
    combo->setCurrentIndex(longest);
    const QString name = combo->itemText(longest);
    EXPECT_EQ(combo->toolTip(), name);

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // The open list's viewport must be at least as wide as the longest row wants to be, so the
    // name is not cut off.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(list->model()->index(longest, 0)).width())
        << name.toStdString();
    combo->hidePopup();
    // Opening the list must not have resized the window away from its design size.
    EXPECT_EQ(form.size(), design);
}

TEST(VoiceList, EngineThatCannotBeCreatedGivesTheNoVoicesMessageUnlessQuiet) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        testkit::StandInSpeech speech;
        // The engine fails to be created with this error text. The list is filled with nothing,
        // and FillVoiceList returns false in both passes.
        speech.failCreation(QStringLiteral("ActiveX component can't create object"));
        testkit::ScriptedDialogs dialogs;
        // Only the not-quiet pass expects the message. In the quiet pass any message would fail
        // the test.
        if (!quiet)
            dialogs.expectMessage(NoVoices);
        Form1 form;
        EXPECT_FALSE(FillVoiceList(form.Combo1, quiet));
    }
}

TEST(VoiceList, EngineWithoutVoicesGivesAnEmptyListAndNoMessage) {
    // The engine is created but reports no voices. This counts as success with an empty list,
    // unlike the failed creation above.
    testkit::StandInSpeech speech(QStringList{});
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    EXPECT_TRUE(FillVoiceList(form.Combo1, false));
    EXPECT_EQ(form.Combo1->count(), 0);
}

TEST(VoiceList, RefreshShowsANewVoiceAtItsPositionAndKeepsTheChosenVoice) {
    testkit::ClearSettings();
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(FillVoiceList(form.Combo1, false));
    // Selecting Beta also stores its name under "Combo1 Name", which refresh uses to find it
    // again.
    form.Combo1->setCurrentIndex(1);  // Beta
    EXPECT_EQ(GetSetting(QStringLiteral("Combo1 Name")), QStringLiteral("Beta"));

    // A voice is added ahead of Beta, pushing it from position 1 to position 2.
    speech.backend().setVoiceNames({"Aardvark", "Alpha", "Beta", "Gamma"});
    dialogs.expectMessage(Refreshed);
    form.refreshVoices();
    EXPECT_EQ(Items(form.Combo1), (QStringList{"Aardvark", "Alpha", "Beta", "Gamma"}));
    // The selection follows the stored name, so Beta is found at 2 rather than Alpha being taken
    // at the old position 1.
    EXPECT_EQ(form.Combo1->currentText(), QStringLiteral("Beta"));  // by name, not the old position
    // The new position is written back, so "2" replaces "1".
    EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QStringLiteral("2"));
    // The message confirming the refresh carries the application's title.
    EXPECT_EQ(dialogs.records().last().title, ApplicationTitle());
}

// After a voice package update the chosen voice stays chosen; only a voice that is gone falls
// back to the stored position.
TEST(VoiceList, StoredNameIsSelectedWherePresentAndThePositionOtherwise) {
    // Each case stores a position and a name, then fills the list with the given voices. The name
    // wins where it is found, and the position is used where it is not. With duplicate names, the
    // stored position is kept when that entry has the name: {"Beta", "Alpha", "Beta", "Beta"} with
    // position 3 selects 3. Otherwise the first entry with the name is taken: {"Beta", "Alpha",
    // "Beta"} with position 1 (Alpha) selects 0. The unreadable "x" still finds Beta by name at 1.
    struct Case {
        const char* name;
        const char* position;
        QStringList voices;
        int selected;
    } const cases[] = {
        {"Beta", "1", {"Aardvark", "Alpha", "Beta", "Gamma"}, 2},  // a voice added before it
        {"Beta", "1", {"Beta", "Gamma"}, 0},                       // a voice removed before it
        {"Delta", "1", {"Alpha", "Beta", "Gamma"}, 1},             // gone: the position
        {"Delta", "5", {"Alpha", "Beta", "Gamma"}, -1},            // gone, and the position too
        {"", "2", {"Alpha", "Beta", "Gamma"}, 2},                  // nothing was chosen by name
        {"Beta", "3", {"Beta", "Alpha", "Beta", "Beta"}, 3},       // same names: the chosen one
        {"Beta", "1", {"Beta", "Alpha", "Beta"}, 0},               // same names, moved: the first
        {"Beta", "x", {"Alpha", "Beta"}, 1},                       // unreadable position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.position);
        testkit::ClearSettings();
        SaveSetting(QStringLiteral("Combo1"), QString::fromLatin1(c.position));
        SaveSetting(QStringLiteral("Combo1 Name"), QString::fromLatin1(c.name));
        testkit::StandInSpeech speech(c.voices);
        testkit::ScriptedDialogs dialogs;
        Form1 form;
        EXPECT_TRUE(FillVoiceList(form.Combo1, false));
        EXPECT_EQ(form.Combo1->currentIndex(), c.selected);
    }
}

TEST(VoiceList, RefreshThatFailsShowsOnlyTheNoVoicesMessage) {
    // The creation failure makes refresh show only NoVoices. The Refreshed message is not
    // expected, so showing it would fail the test.
    testkit::StandInSpeech speech;
    speech.failCreation(QStringLiteral("ActiveX component can't create object"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(NoVoices);
    Form1 form;
    form.refreshVoices();
}

TEST(AddVoices, OpensTheWebSearchOnlyWhenTheUserSaysYes) {
    // Three paths are covered. No opens nothing. Yes with a desktop able to open the address opens
    // it. Yes without one opens nothing, and the address is then shown in a message instead.
    struct Case {
        MessageAnswer answer;
        bool browser;  // whether the desktop can open the address
    } cases[] = {{MessageAnswer::No, true}, {MessageAnswer::Yes, true}, {MessageAnswer::Yes, false}};
    for (const Case& c : cases) {
        testkit::ScriptedDialogs dialogs;
        dialogs.expectMessage(AddVoicesQuestion, c.answer);
        // The scripted open-URL request reports back whether the desktop could open the address.
        if (c.answer == MessageAnswer::Yes)
            dialogs.expectOpenUrl(AddVoicesSearch, c.browser);
        if (c.answer == MessageAnswer::Yes && !c.browser)
            dialogs.expectMessage(
                "No program was found to open this web address. You can open it in your web browser:\r\n\r\n" +
                AddVoicesSearch);
        Form1 form;
        form.offerMoreVoices();
        // The first record is the Add Voices question. It offers Yes and No and has no icon.
        EXPECT_EQ(dialogs.records().first().buttons, MessageButtons::YesNo);
        EXPECT_EQ(dialogs.records().first().icon, MessageIcon::None);
    }
}

namespace {
// Member pointers let one test body run against either slider, its label, its caption text and its
// settings key.
struct SliderCase {
    const char* name;
    QSlider* Form1::*slider;
    QLabel* Form1::*label;
    const char* caption;
    const char* key;
};
const SliderCase Sliders[] = {
    {"volume", &Form1::Slider1, &Form1::lblVolume, "Volume Level = ", "Volume Level"},
    {"rate", &Form1::Slider2, &Form1::lblSpeed, "Speech Rate = ", "Speech Rate"},
};
}  // namespace

TEST(Sliders, ShowAndStoreEachPosition) {
    testkit::ScriptedDialogs dialogs;
    for (const SliderCase& c : Sliders) {
        // Positions outside a slider's range are skipped. Volume runs from 0 to 100, so -10 is
        // skipped. Rate runs from -10 to 10, so 40 and 100 are skipped.
        for (int position : {-10, 0, 7, 40, 100}) {
            Form1 form;
            QSlider* slider = form.*c.slider;
            if (position < slider->minimum() || position > slider->maximum())
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(position));
            // The value is first set away from the target so that setting the target is a real
            // change and fires the change handling. Position 7, for example, goes 0 then 7, and
            // position 0 goes 1 then 0.
            slider->setValue(position == 0 ? 1 : 0);  // so that the next value is a change
            slider->setValue(position);
            // The label shows the caption followed by the number, for example "Volume Level = 7".
            EXPECT_EQ((form.*c.label)->text(), QString::fromLatin1(c.caption) + QString::number(position));
            EXPECT_EQ(GetSetting(QString::fromLatin1(c.key)), QString::number(position));
        }
    }
}

// A change that passes by the disabled slider during a run (a screen reader sets a value
// directly) is refused with one message and undone.
TEST(Sliders, RefuseToMoveDuringARunWithOneMessage) {
    for (const SliderCase& c : Sliders) {
        SCOPED_TRACE(c.name);
        testkit::ScriptedDialogs dialogs;
        Form1 form;
        QSlider* slider = form.*c.slider;
        // The value 5 is set before IsSaving, so it is both shown and stored.
        slider->setValue(5);
        form.IsSaving = true;
        dialogs.expectMessage(Refusal);
        // For volume, -2 is below the minimum of 0 and is clamped to 0, which is still a change
        // from 5, so both sliders reach the refusal.
        slider->setValue(-2);
        // The refused value is undone, so the slider, its label and its setting all still read 5.
        EXPECT_EQ(slider->value(), 5);
        EXPECT_EQ((form.*c.label)->text(), QString::fromLatin1(c.caption) + QStringLiteral("5"));
        EXPECT_EQ(GetSetting(QString::fromLatin1(c.key)), QStringLiteral("5"));
        // Exactly one refusal message, not one for the change and another for undoing it.
        EXPECT_EQ(dialogs.messages(), QStringList{Refusal});
    }
}

namespace {

// Sends one mouse event at a point in the widget's coordinates. The button is the one that
// changed, and held is the set of buttons down after the event.
void Press(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// autoRepeat marks the key presses that a held key produces after the first.
void Key(QWidget* w, QEvent::Type type, int key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &event);
}

// A click held on the track, a held arrow key (one press and its repeats) and a wheel turn.
void EveryGesture(QSlider* slider) {
    // The point is 6 pixels in from the left of the track and halfway down the slider.
    const QPoint track(6, slider->height() / 2);
    Press(slider, QEvent::MouseButtonPress, track, Qt::LeftButton, Qt::LeftButton);
    // The mouse moves 40 pixels right with the left button still held, as in a drag.
    Press(slider, QEvent::MouseMove, track + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    Press(slider, QEvent::MouseButtonRelease, track + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    Key(slider, QEvent::KeyPress, Qt::Key_Left, false);
    // Three auto-repeated presses follow the first, as when the key is held down.
    for (int i = 0; i < 3; ++i)
        Key(slider, QEvent::KeyPress, Qt::Key_Left, true);
    Key(slider, QEvent::KeyRelease, Qt::Key_Left, false);
    // An angle delta of (0, 120) is one wheel notch upward.
    QWheelEvent wheel(QPointF(track), QPointF(slider->mapToGlobal(track)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
}

}  // namespace

// Moving either slider during a run, by mouse, key or wheel: the sliders are disabled, so each
// stays where it was without a message, and the run goes on to its end.
TEST(Sliders, GesturesDuringARunLeaveTheDisabledSlidersStill) {
    testkit::ClearSettings();
    Form1 form;
    form.show();
    // Volume 60 and rate 2 are the values that every check after the run expects to be unchanged.
    form.Slider1->setValue(60);
    form.Slider2->setValue(2);
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    // A two-row workbook is written, and the run must turn it into Sales.mp3.
    WriteBytesFile("Month,Sales\r\nJanuary,120\r\n", data + QStringLiteral("/Sales.csv"));
    new QTreeWidgetItem(form.ListView1, QStringList{data + QStringLiteral("/Sales.csv")});
    // With Option2 checked, results are saved beside the source file, in the data folder.
    form.Option2->setChecked(true);

    const DefaultRunStages program;
    testkit::StagesWith stages(program);
    bool disabled = false;
    // The extract stage is wrapped so that the gestures happen while the run is in progress. It
    // then calls the real extract so the run finishes normally.
    stages.onExtract = [&](const QString& workbook, const QString& folder,
                           const std::function<void(const QString&)>& setText) {
        // BlockingQueuedConnection runs the lambda on the window's thread and waits for it to
        // finish. That deadlocks if extract is called on the window's own thread, so the stage has
        // to run on another thread.
        QMetaObject::invokeMethod(
            &form,
            [&] {
                // The disabled state is captured at that moment, since the sliders are enabled
                // again once the run ends.
                disabled = !form.Slider1->isEnabled() && !form.Slider2->isEnabled();
                for (QSlider* slider : {form.Slider1, form.Slider2})
                    EveryGesture(slider);
            },
            Qt::BlockingQueuedConnection);
        return program.extract(workbook, folder, setText);
    };
    testkit::ScriptedDialogs dialogs;
    // The run's closing message names the data folder and the single saved file.
    dialogs.expectMessage(QStringLiteral("Done.\r\n\r\nSaved in %1:\r\nSales.mp3").arg(data));
    Form1RunHost host(form);
    RunConversion(host, stages);

    EXPECT_TRUE(disabled);
    EXPECT_EQ(form.Slider1->value(), 60);
    EXPECT_EQ(form.Slider2->value(), 2);
    EXPECT_EQ(form.lblVolume->text(), QStringLiteral("Volume Level = 60"));
    // The stored rate is still "2", so no gesture reached the setting either.
    EXPECT_EQ(GetSetting(QStringLiteral("Speech Rate")), QStringLiteral("2"));
    EXPECT_GT(QFileInfo(data + QStringLiteral("/Sales.mp3")).size(), 0);
    // IsSaving is cleared when the run ends, which is what enables the sliders again.
    EXPECT_FALSE(form.IsSaving);

    // With the run over, the same keys move the slider again.
    Key(form.Slider2, QEvent::KeyPress, Qt::Key_Right, false);
    // One Right arrow press moves the rate up by a single step, from 2 to 3.
    EXPECT_EQ(form.Slider2->value(), 3);
}

TEST(Sliders, ApplyToTheVoiceInUse) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    // The sliders act on the global CurrentVoice, so one is created before they are moved.
    CurrentVoice = CreateSpeechVoice();
    form.Slider1->setValue(40);
    form.Slider2->setValue(-7);
    // The new volume and rate reach the voice itself, not only the labels and settings.
    EXPECT_EQ(CurrentVoice->volume(), 40);
    EXPECT_EQ(CurrentVoice->rate(), -7);
}

TEST(TestSpeed, DoesNothingDuringARun) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    form.IsSaving = true;
    // The button is disabled during a run, but speakTestPhrase is called directly to show that the
    // method itself also does nothing.
    EXPECT_FALSE(form.PushButton14->isEnabled());
    form.speakTestPhrase();  // reached all the same
    EXPECT_TRUE(form.IsSaving);
    // The run's state and the pointer are left as they were, and nothing reaches the speech
    // backend.
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    EXPECT_TRUE(speech.backend().spoken().isEmpty());
}

// The test environment has no sound server: each click says so once and frees the window.
TEST(TestSpeed, WithoutAnAudioDeviceSaysSoOncePerClickAndFreesTheWindow) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    // Two messages are expected, one for each of the two clicks below.
    dialogs.expectMessage().expectMessage();
    Form1 form;
    form.show();
    for (int click = 1; click <= 2; ++click) {
        form.PushButton14->click();
        // After each failed attempt the window is not left marked busy, and the pointer is back to
        // Default.
        EXPECT_FALSE(form.IsSaving);
        EXPECT_EQ(form.mousePointer(), MousePointer::Default);
        // The message count equals the click number, so a click that shows its message twice, or
        // not at all, stops the test.
        ASSERT_EQ(dialogs.messages().size(), click);
        EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("No sound output could be opened: ")))
            << dialogs.messages().last().toStdString();
    }
    EXPECT_EQ(dialogs.records().last().title, ApplicationTitle());
}

TEST(TestSpeed, ReadsTheWindowsVoiceVolumeAndRate) {
    testkit::ClearSettings();
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(FillVoiceList(form.Combo1, true));
    // Index 2 needs at least three voices, which the default testkit::StandInSpeech list provides.
    form.Combo1->setCurrentIndex(2);
    form.Slider1->setValue(35);
    form.Slider2->setValue(-4);
    // CurrentSpeechSettings gathers the voice index and the two slider values from the form in one
    // value, as set just above.
    const SpeechSettings settings = CurrentSpeechSettings(form);
    EXPECT_EQ(settings.voiceIndex, 2);
    EXPECT_EQ(settings.volume, 35);
    EXPECT_EQ(settings.rate, -4);
}
