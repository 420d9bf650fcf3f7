#include "inputs/samplefiles.h"
#include "common/appinfo.h"
#include "common/settings.h"
#include "inputs/inputlist.h"
#include "support/filetree.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {

const QString Question = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?");

class SampleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::ClearSettings();
        program = testkit::MakeTempFolder("program");
        SetProgramFolderForTesting(program);
    }
    void TearDown() override { SetProgramFolderForTesting(QString()); }

    QString record() const { return UnscrambleText(GetSetting("Snapshot"), SnapshotKey); }

    QString program;
    testkit::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(SampleFiles, RecordAndLoad) {
    testkit::MakeTree(program, {"Samples/Sample1.xls", "Samples/Sample2.xlsx", "Samples/Nested/deep.xlsx"});
    const QString one = program + "/Samples/Sample1.xls";
    const QString two = program + "/Samples/Sample2.xlsx";
    RecordSampleFiles();
    EXPECT_EQ(record(), one + "|" + two);
    EXPECT_NE(GetSetting("Snapshot"), record());  // stored scrambled

    PlainInputList list;
    dialogs.expectMessage(Question, MessageAnswer::Yes).expectOpenUrl(program + "/Samples/");
    LoadSampleFiles(list);
    EXPECT_EQ(list.items(), (QStringList{one, two}));

    // A second press adds nothing and asks again.
    dialogs.expectMessage(Question, MessageAnswer::No);
    LoadSampleFiles(list);
    EXPECT_EQ(list.items(), (QStringList{one, two}));

    // A removed sample comes back at the end; one that no longer exists is skipped quietly.
    list.removeAt(1);
    QFile::remove(two);
    list.Append(one.toUpper());  // another letter case is another path
    list.removeAt(1);
    dialogs.expectMessage(Question, MessageAnswer::No);
    LoadSampleFiles(list);
    EXPECT_EQ(list.items(), (QStringList{one.toUpper(), one}));
}

TEST_F(SampleFiles, EmptyOrMissingSamplesFolderAddsNothingButStillAsks) {
    for (bool made : {false, true}) {
        SCOPED_TRACE(made);
        if (made)
            QDir().mkpath(program + "/Samples");
        RecordSampleFiles();
        EXPECT_TRUE(GetSetting("Snapshot", "absent").isEmpty());
        PlainInputList list({"/data/mine.xlsx"});
        dialogs.expectMessage(Question, MessageAnswer::No);
        LoadSampleFiles(list);
        EXPECT_EQ(list.items(), QStringList{"/data/mine.xlsx"});
    }
}

TEST(InstalledSamples, OneOfEachKindBesideTheProgram) {
    SetProgramFolderForTesting(TONALITH_BINARY_DIR);
    const QStringList names = QDir(SamplesFolder()).entryList(QDir::Files);
    SetProgramFolderForTesting(QString());
    for (const char* suffix : {".xlsx", ".ods", ".xls", ".csv"}) {
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.endsWith(suffix); }))
            << suffix;
    }
    EXPECT_LE(names.size(), 5);
}

TEST(InputListOperations, ContainsComparesWholePathsWithCase) {
    const PlainInputList list({"/Data/Book.xlsx", "/Data/Book.xlsx", "/data/other.xls"});
    EXPECT_TRUE(list.Contains("/Data/Book.xlsx"));
    EXPECT_FALSE(list.Contains("/data/book.xlsx"));
    EXPECT_FALSE(list.Contains("/Data/Book"));
    EXPECT_TRUE(list.Contains("/data/other.xls"));
    EXPECT_FALSE(PlainInputList().Contains(""));
}
