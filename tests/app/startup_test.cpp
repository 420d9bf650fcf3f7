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
    void SetUp() override { testkit::ClearSettings(); }
    testkit::StandInSpeech speech;
};

QString desktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

}  // namespace

TEST_F(StartupFixture, FirstStartWithAnEmptyStore) {
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tonalith"));
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("Tonalith"));
    EXPECT_TRUE(form.Option1->isChecked());
    EXPECT_FALSE(form.Option2->isChecked());
    EXPECT_TRUE(form.Frame3->isEnabled());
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
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop folder" : "no desktop folder");
        testkit::ClearSettings();
        QDir(desktopFolder()).removeRecursively();
        if (desktop)
            QDir().mkpath(desktopFolder());
        testkit::ScriptedDialogs dialogs;
        Form1 form;
        ASSERT_TRUE(form.Form_Load());
        EXPECT_EQ(form.Text1->text(), (desktop ? desktopFolder() : QDir::homePath()) + QLatin1Char('/'));
        EXPECT_TRUE(IsFolder(form.Text1->text()));
    }
    QDir(desktopFolder()).removeRecursively();
}

TEST_F(StartupFixture, StoredChoicesAreRestored) {
    SaveSetting(QStringLiteral("Option1"), QStringLiteral("False"));
    SaveSetting(QStringLiteral("Option2"), QStringLiteral("True"));
    SaveSetting(QStringLiteral("Volume Level"), QStringLiteral("40"));
    SaveSetting(QStringLiteral("Speech Rate"), QStringLiteral("7abc"));
    SaveSetting(QStringLiteral("Text1"), QStringLiteral("/srv/out/"));
    testkit::ScriptedDialogs dialogs;
    Form1 form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_FALSE(form.Option1->isChecked());
    EXPECT_TRUE(form.Option2->isChecked());
    EXPECT_FALSE(form.Frame3->isEnabled());
    EXPECT_EQ(form.Slider1->value(), 40);
    EXPECT_EQ(form.Slider2->value(), 7);
    EXPECT_EQ(form.lblSpeed->text(), QStringLiteral("Speech Rate = 7"));
    EXPECT_EQ(form.Text1->text(), QStringLiteral("/srv/out/"));
}

TEST_F(StartupFixture, BadStoredValuesAreReportedAndStartUpGoesOn) {
    SaveSetting(QStringLiteral("Option1"), QStringLiteral("maybe"));
    SaveSetting(QStringLiteral("Volume Level"), QStringLiteral("250"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(ErrorReportText(QStringLiteral("Invalid property value"), Literal::Form_Load, 134))
        .expectMessage(ErrorReportText(QStringLiteral("Type mismatch"), Literal::Form_Load, 148));
    Form1 form;
    ASSERT_TRUE(form.Form_Load());
    EXPECT_EQ(form.Slider1->value(), 0);  // design state
    EXPECT_EQ(form.lblVolume->text(), QStringLiteral("Volume Level = 0"));
    EXPECT_TRUE(form.Option1->isChecked());  // design state
    EXPECT_TRUE(form.Frame3->isEnabled());
    EXPECT_EQ(form.Slider2->value(), -3);  // later steps still ran
}

TEST_F(StartupFixture, TempFolderThatCannotBeWrittenWarnsOnceAndTheWindowStillOpens) {
    const QString notAFolder = testkit::MakeTempFolder() + QStringLiteral("/plain-file");
    WriteBytesFile("x", notAFolder);
    const QByteArray saved = qgetenv("TEMP");
    qputenv("TEMP", notAFolder.toUtf8());
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(TempFolderWarning(notAFolder));
    Form1 form;
    EXPECT_TRUE(form.Form_Load());
    qputenv("TEMP", saved);
}

TEST_F(StartupFixture, NoVoicesEndsTheStart) {
    speech.failCreation(QStringLiteral("ActiveX component can't create object"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(NoVoicesMessage);
    Form1 form;
    EXPECT_FALSE(form.Form_Load());
    EXPECT_EQ(form.Slider1->value(), 0);  // nothing after the voice list ran
}

TEST_F(StartupFixture, SkinFileChangesTheLookOnlyWhenPresent) {
    const QString folder = testkit::MakeTempFolder(QStringLiteral("program"));
    SetProgramFolderForTesting(folder);
    {
        testkit::ScriptedDialogs dialogs;
        Form1 plain;
        const QPalette before = plain.Frame1->palette();
        ASSERT_TRUE(plain.Form_Load());
        EXPECT_TRUE(plain.styleSheet().isEmpty());
        EXPECT_FALSE(plain.Frame1->autoFillBackground());
        EXPECT_EQ(plain.Frame1->palette(), before);
        EXPECT_EQ(plain.cursor().shape(), Qt::ArrowCursor);
    }
    QDir().mkpath(folder + QStringLiteral("/x"));
    WriteBytesFile("QPushButton { color: red; }", folder + QStringLiteral("/x/o.cjs"));
    {
        testkit::ScriptedDialogs dialogs;
        Form1 skinned;
        ASSERT_TRUE(skinned.Form_Load());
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
    ASSERT_TRUE(form.Form_Load());
    const QString record = UnscrambleText(GetSetting(QStringLiteral("Snapshot")), SnapshotKey);
    EXPECT_TRUE(record.startsWith(UserSamplesFolder() + QStringLiteral("/"))) << record.toStdString();
    EXPECT_GE(record.split(QLatin1Char('|')).size(), 4);
}
