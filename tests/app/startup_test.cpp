/*
 * Checks the main window's start against a settings store that is emptied before each test. It
 * covers the defaults of a first start, how stored choices are read back, and how bad stored
 * values, an unusable temp folder, a failed voice list and an optional skin file change startUp.
 * Each test builds a Form1, arms ScriptedDialogs with exactly the messages it expects, and calls
 * startUp; a true result means the window may open. A bad value is reported with its error text
 * and statement number, and the later steps still run. A failed voice list, though, ends the
 * start.
 */
#include "app/form1.h"
#include "common/appinfo.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/startupchecks.h"
#include "common/trap.h"
#include "inputs/samplefiles.h"
#include "support/scripteddialogs.h"
#include "support/standinspeech.h"
#include "support/testenv.h"
#include "voice/voicelist.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {

// A fresh settings store and a stand-in speech engine for one start.
struct StartupFixture : ::testing::Test {
    // SetUp runs once per test, so the tests that loop over cases clear the store again on each
    // pass.
    void SetUp() override { testkit::ClearSettings(); }
    // The member lives for the whole test; NoVoicesEndsTheStart uses it to make voice creation
    // fail.
    testkit::StandInSpeech speech;
};

// The test below deletes and re-creates this folder, so it is used as a path whether or not the
// folder exists.
QString desktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

}  // namespace

TEST_F(StartupFixture, FirstStartWithAnEmptyStore) {
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(form.startUp());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tonalith"));
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("Tonalith"));
    EXPECT_TRUE(form.Option1->isChecked());
    EXPECT_FALSE(form.Option2->isChecked());
    EXPECT_TRUE(form.Frame3->isEnabled());
    // With nothing stored, volume starts at 100 and the rate at -3, and each label shows its
    // slider's value.
    EXPECT_EQ(form.Slider1->value(), 100);
    EXPECT_EQ(form.lblVolume->text(), QStringLiteral("Volume Level = 100"));
    EXPECT_EQ(form.Slider2->value(), -3);
    EXPECT_EQ(form.lblSpeed->text(), QStringLiteral("Speech Rate = -3"));
    EXPECT_EQ(form.Text1->text(), QDir::homePath() + QLatin1Char('/'));  // a fresh account has no desktop folder
    ASSERT_EQ(form.ListView1->columnCount(), 1);
    EXPECT_EQ(form.ListView1->headerItem()->text(0), QStringLiteral(" Excel File(s)"));
    EXPECT_EQ(form.ListView1->columnWidth(0), 467);  // 7000 twips
    EXPECT_EQ(form.Combo1->count(), 3);
    EXPECT_EQ(form.Combo1->currentIndex(), 0);
    // The restored sliders wrote their values back, as a user's move would.
    EXPECT_EQ(GetSetting(QStringLiteral("Volume Level")), QStringLiteral("100"));
    EXPECT_EQ(GetSetting(QStringLiteral("Speech Rate")), QStringLiteral("-3"));
    EXPECT_TRUE(dialogs.records().isEmpty());
}

// The first run saves where a conversion can write: the desktop folder, or the home folder on a
// desktop without one.
TEST_F(StartupFixture, OutputFolderStartsAtTheDesktopOrElseTheHomeFolder) {
    ASSERT_FALSE(desktopFolder().isEmpty());
    // Both passes start from an empty store and no desktop folder; only the second pass re-creates
    // it. The chosen path carries a trailing '/', and IsFolder confirms that it exists.
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop folder" : "no desktop folder");
        testkit::ClearSettings();
        QDir(desktopFolder()).removeRecursively();
        if (desktop)
            QDir().mkpath(desktopFolder());
        testkit::ScriptedDialogs dialogs;
        Form1 form;
        ASSERT_TRUE(form.startUp());
        EXPECT_EQ(form.Text1->text(), (desktop ? desktopFolder() : QDir::homePath()) + QLatin1Char('/'));
        EXPECT_TRUE(IsFolder(form.Text1->text()));
    }
    // Removing the folder leaves later tests with the home-folder case that
    // FirstStartWithAnEmptyStore expects.
    QDir(desktopFolder()).removeRecursively();
}

TEST_F(StartupFixture, StoredChoicesAreRestored) {
    SaveSetting(QStringLiteral("Option1"), QStringLiteral("False"));
    SaveSetting(QStringLiteral("Option2"), QStringLiteral("True"));
    SaveSetting(QStringLiteral("Volume Level"), QStringLiteral("40"));
    // The slider and label show 7 for this stored value.
    SaveSetting(QStringLiteral("Speech Rate"), QStringLiteral("7abc"));
    SaveSetting(QStringLiteral("Text1"), QStringLiteral("/srv/out/"));
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(form.startUp());
    EXPECT_FALSE(form.Option1->isChecked());
    EXPECT_TRUE(form.Option2->isChecked());
    EXPECT_FALSE(form.Frame3->isEnabled());
    EXPECT_EQ(form.Slider1->value(), 40);
    EXPECT_EQ(form.Slider2->value(), 7);
    EXPECT_EQ(form.lblSpeed->text(), QStringLiteral("Speech Rate = 7"));
    EXPECT_EQ(form.Text1->text(), QStringLiteral("/srv/out/"));
}

TEST_F(StartupFixture, BadStoredValuesAreReportedAndStartUpGoesOn) {
    // In the next test, a volume of 250 gives the report at statement 134. The Type mismatch comes
    // from "maybe", which leaves Option1 in its checked design state.
    SaveSetting(QStringLiteral("Option1"), QStringLiteral("maybe"));
    SaveSetting(QStringLiteral("Volume Level"), QStringLiteral("250"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(ErrorReportText(QStringLiteral("Invalid property value"), Literal::Form_Load, 134))
        .expectMessage(ErrorReportText(QStringLiteral("Type mismatch"), Literal::Form_Load, 148));
    Form1 form;
    ASSERT_TRUE(form.startUp());
    EXPECT_TRUE(form.Option1->isChecked());  // design state
    EXPECT_TRUE(form.Frame3->isEnabled());
    EXPECT_EQ(form.Slider2->value(), -3);  // later steps still ran
}

// A volume or rate that cannot be set is reported once; the slider then takes its default (a
// volume left at zero would make every MP3 silent), and the default is what is stored.
TEST_F(StartupFixture, UnusableVolumeOrRateIsReportedAndTheSliderTakesItsDefault) {
    // Each case names the key and value to store and the report it should cause. Member pointers
    // to a slider and its label let one loop check either pair.
    struct Case {
        const char* key;
        const char* stored;
        const char* description;
        int statement;
        QSlider* Form1::*slider;
        QLabel* Form1::*label;
        const char* shown;
    } cases[] = {
        {"Volume Level", "250", "Invalid property value", 134, &Form1::Slider1, &Form1::lblVolume,
         "Volume Level = 100"},
        {"Volume Level", "-1", "Invalid property value", 134, &Form1::Slider1, &Form1::lblVolume, "Volume Level = 100"},
        {"Volume Level", "99999", "Overflow", 134, &Form1::Slider1, &Form1::lblVolume, "Volume Level = 100"},
        {"Speech Rate", "11", "Invalid property value", 136, &Form1::Slider2, &Form1::lblSpeed, "Speech Rate = -3"},
        {"Speech Rate", "-40000", "Overflow", 136, &Form1::Slider2, &Form1::lblSpeed, "Speech Rate = -3"},
    };
    // Each pass stores one bad value in an empty store and expects exactly one report.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.stored);
        testkit::ClearSettings();
        SaveSetting(QString::fromLatin1(c.key), QString::fromLatin1(c.stored));
        testkit::ScriptedDialogs dialogs;
        dialogs.expectMessage(ErrorReportText(QString::fromLatin1(c.description), Literal::Form_Load, c.statement));
        Form1 form;
        ASSERT_TRUE(form.startUp());
        // The volume rows use statement 134 and fall back to 100; the rate rows fall back to -3.
        // For example, "Speech Rate" "11" shows "Speech Rate = -3" and stores "-3".
        const int fallback = c.statement == 134 ? 100 : -3;
        EXPECT_EQ((form.*c.slider)->value(), fallback);
        EXPECT_EQ((form.*c.label)->text(), QString::fromLatin1(c.shown));
        // The fallback replaces the bad value in the store, not only on the slider.
        EXPECT_EQ(GetSetting(QString::fromLatin1(c.key)), QString::number(fallback));
        EXPECT_EQ(dialogs.messages().size(), 1);
    }
}

// A stored voice position too large to read as a number is ignored like one past the list's
// end: the window starts with no voice selected instead of ending with "No voices found".
TEST_F(StartupFixture, VoicePositionTooLargeToReadDoesNotStopTheStart) {
    // These lie just outside the 16-bit signed range of -32768 to 32767, on both sides.
    for (const char* stored : {"32768", "99999999", "-32769"}) {
        SCOPED_TRACE(stored);
        testkit::ClearSettings();
        SaveSetting(QStringLiteral("Combo1"), QString::fromLatin1(stored));
        testkit::ScriptedDialogs dialogs;  // no message at all
        Form1 form;
        ASSERT_TRUE(form.startUp());
        EXPECT_EQ(form.Combo1->count(), 3);
        // -1 means no voice is selected, while the list still holds its voices.
        EXPECT_EQ(form.Combo1->currentIndex(), -1);
    }
}

TEST_F(StartupFixture, TempFolderThatCannotBeWrittenWarnsOnceAndTheWindowStillOpens) {
    // TEMP is pointed at a plain file, which cannot hold folders. The exact warning is expected,
    // and startUp still succeeds.
    const QString notAFolder = testkit::MakeTempFolder() + QStringLiteral("/plain-file");
    WriteBytesFile("x", notAFolder);
    const QByteArray saved = qgetenv("TEMP");
    qputenv("TEMP", notAFolder.toUtf8());
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(TempFolderWarning(notAFolder));
    Form1 form;
    EXPECT_TRUE(form.startUp());
    qputenv("TEMP", saved);
}

TEST_F(StartupFixture, NoVoicesEndsTheStart) {
    // With voice creation failing, the only message is NoVoicesMessage, and startUp returns false.
    speech.failCreation(QStringLiteral("ActiveX component can't create object"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(NoVoicesMessage);
    Form1 form;
    EXPECT_FALSE(form.startUp());
    EXPECT_EQ(form.Slider1->value(), 0);  // nothing after the voice list ran
}

TEST_F(StartupFixture, SkinFileChangesTheLookOnlyWhenPresent) {
    const QString folder = testkit::MakeTempFolder(QStringLiteral("program"));
    SetProgramFolderForTesting(folder);
    {
        testkit::ScriptedDialogs dialogs;
        Form1 plain;
        // The palette is taken before startUp, so an unskinned start is shown to leave it
        // unchanged.
        const QPalette before = plain.Frame1->palette();
        ASSERT_TRUE(plain.startUp());
        EXPECT_TRUE(plain.styleSheet().isEmpty());
        EXPECT_FALSE(plain.Frame1->autoFillBackground());
        EXPECT_EQ(plain.Frame1->palette(), before);
        EXPECT_EQ(plain.cursor().shape(), Qt::ArrowCursor);
    }
    QDir().mkpath(folder + QStringLiteral("/x"));
    // Once this file exists, its text becomes the window's style sheet verbatim, and the frame and
    // volume label fill their background with the window's Button colour.
    WriteBytesFile("QPushButton { color: red; }", folder + QStringLiteral("/x/o.cjs"));
    {
        testkit::ScriptedDialogs dialogs;
        Form1 skinned;
        ASSERT_TRUE(skinned.startUp());
        EXPECT_EQ(skinned.styleSheet(), QStringLiteral("QPushButton { color: red; }"));
        EXPECT_TRUE(skinned.Frame1->autoFillBackground());
        EXPECT_TRUE(skinned.lblVolume->autoFillBackground());
        EXPECT_EQ(skinned.lblVolume->palette().color(QPalette::Window), skinned.palette().color(QPalette::Button));
    }
    SetProgramFolderForTesting(QString());
}

TEST_F(StartupFixture, SampleRecordIsMadeWhenMissing) {
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(form.startUp());
    // The Snapshot setting is stored scrambled. UnscrambleText with SnapshotKey yields a record
    // split by '|', which must begin with the user samples folder and hold at least four fields.
    const QString record = UnscrambleText(GetSetting(QStringLiteral("Snapshot")), SnapshotKey);
    EXPECT_TRUE(record.startsWith(UserSamplesFolder() + QStringLiteral("/"))) << record.toStdString();
    EXPECT_GE(record.split(QLatin1Char('|')).size(), 4);
}
