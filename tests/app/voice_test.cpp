// The window's voice list, the Refresh List and Add Voices buttons, the volume and rate
// sliders and the Test Speed button, over a stand-in speech engine.
#include "app/form1.h"
#include "app/form1_voice.h"
#include "support/scripteddialogs.h"
#include "support/standinspeech.h"
#include "support/testenv.h"

#include "common/appinfo.h"
#include "common/settings.h"
#include "voice/speak.h"
#include "voice/speechvoice.h"
#include "voice/voicelist.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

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

TEST(VoiceList, StoredChoiceIsSelectedWhenThereIsSuchAVoice) {
    struct Case {
        const char* stored;  // nullptr: never stored
        int selected;
    } cases[] = {{nullptr, 0}, {"2", 2}, {"3", -1}, {"-1", -1}, {"1.4", 1}, {"2 voices", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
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
            EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QString::number(c.selected));
        } else {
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
        form.Combo1->setCurrentIndex(1);
        EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QStringLiteral("1"));
        form.Combo1->setCurrentIndex(-1);
        EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QStringLiteral("-1"));
        form.Combo1->setCurrentIndex(1);
    }
    Form1 restarted;
    ASSERT_TRUE(FillVoiceList(restarted.Combo1, false));
    EXPECT_EQ(restarted.Combo1->currentIndex(), 1);
}

TEST(VoiceList, EngineThatCannotBeCreatedGivesTheNoVoicesMessageUnlessQuiet) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        testkit::StandInSpeech speech;
        speech.failCreation(QStringLiteral("ActiveX component can't create object"));
        testkit::ScriptedDialogs dialogs;
        if (!quiet)
            dialogs.expectMessage(NoVoices);
        Form1 form;
        EXPECT_FALSE(FillVoiceList(form.Combo1, quiet));
    }
}

TEST(VoiceList, EngineWithoutVoicesGivesAnEmptyListAndNoMessage) {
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
    form.Combo1->setCurrentIndex(1);  // Beta
    EXPECT_EQ(GetSetting(QStringLiteral("Combo1 Name")), QStringLiteral("Beta"));

    speech.backend().setVoiceNames({"Aardvark", "Alpha", "Beta", "Gamma"});
    dialogs.expectMessage(Refreshed);
    form.PushButton8_Click();
    EXPECT_EQ(Items(form.Combo1), (QStringList{"Aardvark", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(form.Combo1->currentText(), QStringLiteral("Beta"));  // by name, not the old position
    EXPECT_EQ(GetSetting(QStringLiteral("Combo1")), QStringLiteral("2"));
    EXPECT_EQ(dialogs.records().last().title, ApplicationTitle());
}

// After a voice package update the chosen voice stays chosen; only a voice that is gone falls
// back to the stored position.
TEST(VoiceList, StoredNameIsSelectedWherePresentAndThePositionOtherwise) {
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
    testkit::StandInSpeech speech;
    speech.failCreation(QStringLiteral("ActiveX component can't create object"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(NoVoices);
    Form1 form;
    form.PushButton8_Click();
}

TEST(AddVoices, OpensTheWebSearchOnlyWhenTheUserSaysYes) {
    struct Case {
        MessageAnswer answer;
        bool browser;  // whether the desktop can open the address
    } cases[] = {{MessageAnswer::No, true}, {MessageAnswer::Yes, true}, {MessageAnswer::Yes, false}};
    for (const Case& c : cases) {
        testkit::ScriptedDialogs dialogs;
        dialogs.expectMessage(AddVoicesQuestion, c.answer);
        if (c.answer == MessageAnswer::Yes)
            dialogs.expectOpenUrl(AddVoicesSearch, c.browser);
        if (c.answer == MessageAnswer::Yes && !c.browser)
            dialogs.expectMessage(
                "No program was found to open this web address. You can open it in your web browser:\r\n\r\n" +
                AddVoicesSearch);
        Form1 form;
        form.PushButton6_Click();
        EXPECT_EQ(dialogs.records().first().buttons, MessageButtons::YesNo);
        EXPECT_EQ(dialogs.records().first().icon, MessageIcon::None);
    }
}

namespace {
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
        for (int position : {-10, 0, 7, 40, 100}) {
            Form1 form;
            QSlider* slider = form.*c.slider;
            if (position < slider->minimum() || position > slider->maximum())
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(position));
            slider->setValue(position == 0 ? 1 : 0);  // so that the next value is a change
            slider->setValue(position);
            EXPECT_EQ((form.*c.label)->text(), QString::fromLatin1(c.caption) + QString::number(position));
            EXPECT_EQ(GetSetting(QString::fromLatin1(c.key)), QString::number(position));
        }
    }
}

TEST(Sliders, RefuseToMoveDuringARunWithOneMessage) {
    for (const SliderCase& c : Sliders) {
        SCOPED_TRACE(c.name);
        testkit::ScriptedDialogs dialogs;
        Form1 form;
        QSlider* slider = form.*c.slider;
        slider->setValue(5);
        form.IsSaving = true;
        dialogs.expectMessage(Refusal);
        slider->setValue(-2);
        EXPECT_EQ(slider->value(), 5);
        EXPECT_EQ((form.*c.label)->text(), QString::fromLatin1(c.caption) + QStringLiteral("5"));
        EXPECT_EQ(GetSetting(QString::fromLatin1(c.key)), QStringLiteral("5"));
        EXPECT_EQ(dialogs.messages(), QStringList{Refusal});
    }
}

TEST(Sliders, ApplyToTheVoiceInUse) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    CurrentVoice = CreateSpeechVoice();
    form.Slider1->setValue(40);
    form.Slider2->setValue(-7);
    EXPECT_EQ(CurrentVoice->volume(), 40);
    EXPECT_EQ(CurrentVoice->rate(), -7);
}

TEST(TestSpeed, DoesNothingDuringARun) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    form.IsSaving = true;
    form.PushButton14_Click();
    EXPECT_TRUE(form.IsSaving);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    EXPECT_TRUE(speech.backend().spoken().isEmpty());
}

TEST(TestSpeed, WithoutAnAudioDeviceEndsQuietlyAndFreesTheWindow) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;  // no message expected
    Form1 form;
    form.PushButton14_Click();
    EXPECT_FALSE(form.IsSaving);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
}

TEST(TestSpeed, ReadsTheWindowsVoiceVolumeAndRate) {
    testkit::ClearSettings();
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(FillVoiceList(form.Combo1, true));
    form.Combo1->setCurrentIndex(2);
    form.Slider1->setValue(35);
    form.Slider2->setValue(-4);
    const SpeechSettings settings = CurrentSpeechSettings(form);
    EXPECT_EQ(settings.voiceIndex, 2);
    EXPECT_EQ(settings.volume, 35);
    EXPECT_EQ(settings.rate, -4);
}
