/*
 * Tests for recording the program's sample workbooks in the scrambled "Snapshot" setting and
 * loading them. Loading copies each one into the user's writable samples folder, adds the copies
 * to an input list, and asks whether to open that folder. The fixture clears the settings, points
 * the program folder at a temporary one, and removes the copies folder before and after each test.
 * record() reads the setting back unscrambled, so tests compare plain paths.
 */
#include "inputs/samplefiles.h"
#include "common/appinfo.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/settings.h"
#include "inputs/inputlist.h"
#include "support/filetree.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {

// The question must match this text exactly for the scripted answers to be used.
const QString Question = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?");

class SampleFiles : public ::testing::Test {
protected:
    // The copies path is removed both as a folder and as a file, because one test puts a plain
    // file there.
    void SetUp() override {
        testkit::ClearSettings();
        program = testkit::MakeTempFolder("program");
        SetProgramFolderForTesting(program);
        copies = UserSamplesFolder();
        QDir(copies).removeRecursively();
        QFile::remove(copies);
    }
    void TearDown() override {
        // The program folder is reset so that later tests use the real one again.
        SetProgramFolderForTesting(QString());
        QDir(copies).removeRecursively();
        QFile::remove(copies);
    }

    QString record() const { return UnscrambleText(GetSetting("Snapshot"), SnapshotKey); }
    // An unreadable or missing file gives empty bytes, so a check against the expected content
    // fails clearly.
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString program;
    QString copies;
    testkit::ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(SampleFiles, RecordAndLoadTheUsersOwnCopies) {
    // MakeTree fills each file with "data". Only the two files directly in Samples are recorded;
    // Nested/deep.xlsx is not.
    testkit::MakeTree(program, {"Samples/Sample1.xls", "Samples/Sample2.xlsx", "Samples/Nested/deep.xlsx"});
    // Installed read-only, as in a system folder.
    QFile::setPermissions(program + "/Samples/Sample1.xls", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString one = copies + "/Sample1.xls";
    const QString two = copies + "/Sample2.xlsx";
    EXPECT_TRUE(copies.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    RecordSampleFiles();
    // The record holds the paths of the user's copies, not the program's, joined by "|" in name
    // order.
    EXPECT_EQ(record(), one + "|" + two);
    EXPECT_NE(GetSetting("Snapshot"), record());  // stored scrambled
    EXPECT_FALSE(PathExists(copies)) << "nothing is copied before the samples are loaded";

    PlainInputList list;
    // Answering Yes opens the copies folder as a URL with a trailing slash.
    dialogs.expectMessage(Question, MessageAnswer::Yes).expectOpenUrl(copies + "/");
    LoadSampleFiles(list);
    EXPECT_EQ(list.items(), (QStringList{one, two}));
    EXPECT_EQ(bytesOf(one), QByteArray("data"));
    EXPECT_TRUE(QFileInfo(one).isWritable()) << "the user's copy can be changed and saved beside";
    EXPECT_EQ(QDir(program + "/Samples").entryList(QDir::Files), (QStringList{"Sample1.xls", "Sample2.xlsx"}));
    // The copies folder holds just the two top-level samples, and the program's files are left
    // where they were.
    EXPECT_EQ(QDir(copies).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"Sample1.xls", "Sample2.xlsx"}));

    // A second press adds nothing, asks again, and keeps a copy the user changed.
    WriteBytesFile("changed by the user", one);
    dialogs.expectMessage(Question, MessageAnswer::No);
    // The copies are already in the list, so nothing is added, and the changed copy is not
    // overwritten.
    LoadSampleFiles(list);
    EXPECT_EQ(list.items(), (QStringList{one, two}));
    EXPECT_EQ(bytesOf(one), QByteArray("changed by the user"));

    // A removed sample comes back at the end (copied again when its copy was deleted); one that
    // is gone from the program folder too is skipped quietly.
    list.removeAt(2);  // positions count from 1
    // Position 2 is removed before position 1, so removing the first does not shift the second.
    list.removeAt(1);
    QFile::remove(one);
    QFile::remove(two);
    QFile::remove(program + "/Samples/Sample2.xlsx");
    list.Append(one.toUpper());  // another letter case is another path
    dialogs.expectMessage(Question, MessageAnswer::No);
    LoadSampleFiles(list);
    // one comes back at the end and is copied again. two is skipped because its source was
    // deleted.
    EXPECT_EQ(list.items(), (QStringList{one.toUpper(), one}));
    EXPECT_EQ(bytesOf(one), QByteArray("data"));
    EXPECT_EQ(bytesOf(program + "/Samples/Sample1.xls"), QByteArray("data"));
}

TEST_F(SampleFiles, ARecordOfTheProgramFolderLoadsTheUsersCopies) {
    testkit::MakeTree(program, {"Samples/Sample1.xls"});
    // A record that names the program's own file still loads the user's copy of it.
    SaveSetting("Snapshot", ScrambleText(program + "/Samples/Sample1.xls", SnapshotKey));
    PlainInputList list;
    dialogs.expectMessage(Question, MessageAnswer::No);
    LoadSampleFiles(list);
    EXPECT_EQ(list.items(), QStringList{copies + "/Sample1.xls"});
    EXPECT_EQ(bytesOf(copies + "/Sample1.xls"), QByteArray("data"));
}

TEST_F(SampleFiles, ACopyThatCannotBeMadeIsAFailure) {
    testkit::MakeTree(program, {"Samples/Sample1.xls"});
    RecordSampleFiles();
    QDir().mkpath(FolderOf(copies));
    WriteBytesFile("a file where the folder should be", copies);
    PlainInputList list;
    // A file in place of the copies folder makes the copy fail. The list stays empty and that file
    // is not touched.
    EXPECT_THROW(LoadSampleFiles(list), Failure);
    EXPECT_TRUE(list.items().isEmpty());
    EXPECT_EQ(bytesOf(copies), QByteArray("a file where the folder should be"));
}

TEST_F(SampleFiles, OpeningTheFolderWithoutAFileManagerTellsWhereItIs) {
    // Passing false to expectOpenUrl makes opening fail, and the path is then shown in a message.
    dialogs.expectMessage(Question, MessageAnswer::Yes)
        .expectOpenUrl(copies + "/", false)
        .expectMessage("No program was found to open this folder. You can open it yourself:\r\n\r\n" + copies + "/");
    PlainInputList list;
    LoadSampleFiles(list);
}

TEST_F(SampleFiles, EmptyOrMissingSamplesFolderAddsNothingButStillAsks) {
    for (bool made : {false, true}) {
        SCOPED_TRACE(made);
        if (made)
            QDir().mkpath(program + "/Samples");
        RecordSampleFiles();
        // With "absent" as the default, an empty result shows the setting was written as empty
        // rather than left unset.
        EXPECT_TRUE(GetSetting("Snapshot", "absent").isEmpty());
        PlainInputList list({"/data/mine.xlsx"});
        dialogs.expectMessage(Question, MessageAnswer::No);
        LoadSampleFiles(list);
        EXPECT_EQ(list.items(), QStringList{"/data/mine.xlsx"});
    }
}

TEST(InstalledSamples, OneOfEachKindBesideTheProgram) {
    // Reads the samples installed beside the test binary, then resets the program folder before
    // checking them.
    SetProgramFolderForTesting(TONALITH_BINARY_DIR);
    const QStringList names = QDir(SamplesFolder()).entryList(QDir::Files);
    SetProgramFolderForTesting(QString());
    for (const char* suffix : {".xlsx", ".ods", ".xls", ".csv"}) {
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.endsWith(suffix); }))
            << suffix;
    }
    // At most five sample files are installed, with at least one of each of the four kinds.
    EXPECT_LE(names.size(), 5);
}

TEST(InputListOperations, ContainsComparesWholePathsWithCase) {
    // A list may hold the same path twice. Contains compares whole paths with letter case, and an
    // empty list contains nothing, not even "".
    const PlainInputList list({"/Data/Book.xlsx", "/Data/Book.xlsx", "/data/other.xls"});
    EXPECT_TRUE(list.Contains("/Data/Book.xlsx"));
    EXPECT_FALSE(list.Contains("/data/book.xlsx"));
    EXPECT_FALSE(list.Contains("/Data/Book"));
    EXPECT_TRUE(list.Contains("/data/other.xls"));
    EXPECT_FALSE(PlainInputList().Contains(""));
}
