// tonalith-cli convert and voices, run as the built program on small workbooks made here.
#include "clitool.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace tonalith::testkit {
namespace {

// Each made MP3 is a whole run of MPEG frames with sound in it.
void ExpectWholeMp3(const QString& path) { EXPECT_GT(CountMpegFrames(ReadBytes(path)), 10) << path.toStdString(); }

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// Whatever a run leaves behind that it should not: run folders in its TEMP, unfinished MP3s.
void ExpectNothingLeft(const ToolWorld& world, const QString& outputFolder) {
    EXPECT_TRUE(NamesIn(world.temp, QStringLiteral("tonalith-*")).isEmpty()) << "run folders are removed";
    EXPECT_TRUE(NamesIn(outputFolder, QStringLiteral(".tonalith-*")).isEmpty()) << "no unfinished MP3";
}

TEST(ConvertTool, GoodAndFailingWorkbooks) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    WriteCsv(world.workingFolder + QStringLiteral("/Prices.csv"), 6);
    Xlsx xlsx;
    xlsx.sheets = {{"Budget", RowsBody({{"Rent", "900"}, {"Food", "300"}}), ""}};
    xlsx.write(data + QStringLiteral("/Budget.xlsx"));
    WriteBytesFile("not a workbook at all", data + QStringLiteral("/Broken.xlsx"));
    WriteBytesFile("an MP3 of an earlier run", data + QStringLiteral("/Budget.mp3"));

    // A relative path is taken from the current folder, and its MP3 goes next to it.
    const ToolResult result = RunCli(
        {"convert", "--jobs", "2", "Prices.csv", data + "/Broken.xlsx", data + "/Budget.xlsx", data + "/Missing.csv"},
        world);
    EXPECT_EQ(result.code, 1) << result.err.toStdString();
    const QString prices = world.workingFolder + QStringLiteral("/Prices.mp3");
    QStringList made = Lines(result.out);
    made.sort();
    EXPECT_EQ(made, QStringList({data + "/Budget (2).mp3", prices})) << "standard output names each MP3 made";
    ExpectWholeMp3(prices);
    // The earlier file is not the program's own: it stays, and the MP3 gets a numbered name.
    ExpectWholeMp3(data + QStringLiteral("/Budget (2).mp3"));
    EXPECT_EQ(ReadBytes(data + QStringLiteral("/Budget.mp3")), QByteArray("an MP3 of an earlier run"));
    const QStringList failures = Lines(result.err).filter(QStringLiteral("FAILED"));
    ASSERT_EQ(failures.size(), 2) << result.err.toStdString();
    EXPECT_TRUE(failures.filter(data + "/Broken.xlsx: ").size() == 1 &&
                failures.filter(data + "/Broken.xlsx: ").first().contains(QStringLiteral("not the workbook")))
        << result.err.toStdString();
    EXPECT_TRUE(failures.filter(data + "/Missing.csv: ").size() == 1 &&
                failures.filter(data + "/Missing.csv: ").first().contains(QStringLiteral("does not exist")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("2 of 4 workbooks converted, 2 failed")));
    ExpectNothingLeft(world, data);
}

// A FAILED line says why in the user's words; where in the program it was raised only on request.
TEST(ConvertTool, FailedLinesSayWhyInPlainWords) {
    const ToolWorld world = MakeToolWorld();
    const QString locked = world.workingFolder + QStringLiteral("/Locked.xlsx");
    WriteCompoundFile(locked, {{"EncryptionInfo", std::string(64, '\x04')}, {"EncryptedPackage", "xyz"}});
    const QString line =
        QStringLiteral("tonalith-cli: FAILED ") + locked + QStringLiteral(": it is password-protected");

    const ToolResult plain = RunCli({"convert", "Locked.xlsx"}, world);
    EXPECT_EQ(plain.code, 1);
    EXPECT_TRUE(Lines(plain.err).contains(line)) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains(QStringLiteral("at line"))) << plain.err.toStdString();

    const ToolResult verbose = RunCli({"convert", "--verbose", "Locked.xlsx"}, world);
    EXPECT_EQ(verbose.code, 1);
    EXPECT_EQ(Lines(verbose.err).filter(line).size(), 1) << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains(QStringLiteral("ReturnDocumentString at line 100"))) << verbose.err.toStdString();
    EXPECT_FALSE(PathExists(world.workingFolder + QStringLiteral("/Locked.mp3")));
}

// A workbook with nothing to say and one whose only sheet cannot be read get no MP3: each is told
// in its own line, counted apart in the summary, and neither is "partly converted".
TEST(ConvertTool, NothingToSayAndNoReadableSheetMakeNoMp3) {
    const ToolWorld world = MakeToolWorld();
    const QString folder = world.workingFolder;
    WriteBytesFile("", folder + QStringLiteral("/Empty.csv"));
    Xlsx xlsx;
    xlsx.sheets = {{"Bad", "<sheetData><row r=\"1\"><c r=\"A0\"/></row></sheetData>", ""}};
    xlsx.write(folder + QStringLiteral("/Bad.xlsx"));
    WriteCsv(folder + QStringLiteral("/Good.csv"), 2);

    const ToolResult result = RunCli({"convert", "Empty.csv", "Bad.xlsx", "Good.csv"}, world);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(Lines(result.out), QStringList{folder + QStringLiteral("/Good.mp3")});
    const QStringList err = Lines(result.err);
    EXPECT_TRUE(err.contains(QStringLiteral("tonalith-cli: NOTHING TO SAY ") + folder +
                             QStringLiteral("/Empty.csv: no sheet holds anything to say; no MP3 was made")))
        << result.err.toStdString();
    EXPECT_EQ(err.filter(QStringLiteral("FAILED ") + folder +
                         QStringLiteral("/Bad.xlsx: sheet \"Bad\" could not be read: the file is damaged"))
                  .size(),
              1)
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("PARTLY"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("1 of 3 workbooks converted, 1 with nothing to say, 1 failed, in")))
        << result.err.toStdString();
    EXPECT_EQ(NamesIn(folder, QStringLiteral("*.mp3")), QStringList{QStringLiteral("Good.mp3")});
    ExpectNothingLeft(world, folder);

    const ToolResult alone = RunCli({"convert", "Empty.csv"}, world);
    EXPECT_EQ(alone.code, 1);
    EXPECT_TRUE(alone.err.contains(QStringLiteral("0 of 1 workbook converted, 1 with nothing to say, in")))
        << alone.err.toStdString();
}

// A line break in a workbook's name cannot split the MP3's path over two lines of the output:
// each line is one path, its control characters shown escaped.
TEST(ConvertTool, OneLineIsOnePath) {
    const ToolWorld world = MakeToolWorld();
    const QString folder = world.workingFolder;
    WriteCsv(folder + QStringLiteral("/Two\nLines.csv"), 2);
    const ToolResult result = RunCli({"convert", "--quiet", "Two\nLines.csv"}, world);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, folder + QStringLiteral("/Two\\x0ALines.mp3\n"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Two\nLines.mp3")));
}

// Flite's English voices pass over Cyrillic in silence: the MP3 holds what could be spoken, and
// the tool says what is missing and why. An eSpeak NG voice speaks it all.
TEST(ConvertTool, TextTheVoiceCannotSpeakIsTold) {
    const ToolWorld world = MakeToolWorld();
    const QString book = world.workingFolder + QStringLiteral("/Russian.csv");
    WriteBytesFile("\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE,2024\nTotal,1200\n", book);
    const QString mp3 = world.workingFolder + QStringLiteral("/Russian.mp3");

    const ToolResult flite = RunCli({"convert", "--voice", "Slt", "Russian.csv"}, world);
    EXPECT_EQ(flite.code, 1) << flite.err.toStdString();
    EXPECT_EQ(Lines(flite.out), QStringList{mp3});
    EXPECT_GT(CountMpegFrames(ReadBytes(mp3)), 10);
    EXPECT_TRUE(Lines(flite.err).contains(QStringLiteral("tonalith-cli: PARTLY SPOKEN ") + book +
                                          QStringLiteral(": the voice cannot speak this text's language; ") + mp3 +
                                          QStringLiteral(" holds only what it could speak")))
        << flite.err.toStdString();
    EXPECT_TRUE(flite.err.contains(QStringLiteral("0 of 1 workbook converted, 1 partly spoken, in ")))
        << flite.err.toStdString();

    const ToolResult espeak = RunCli({"convert", "--voice", "en-us - eSpeak NG", "Russian.csv"}, world);
    EXPECT_EQ(espeak.code, 0) << espeak.err.toStdString();
    EXPECT_FALSE(espeak.err.contains(QStringLiteral("PARTLY"))) << espeak.err.toStdString();
}

TEST(ConvertTool, FolderIntoOutputFolder) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    const QString out = MakeTempFolder(QStringLiteral("out"));
    QDir(data).mkpath(QStringLiteral("2024/March"));
    WriteCsv(data + QStringLiteral("/Jan.csv"), 3);
    WriteCsv(data + QStringLiteral("/2024/March/Mar.tsv"), 3);
    WriteCsv(data + QStringLiteral("/~lock.csv"), 3);                        // an office lock file
    WriteBytesFile("an earlier result", data + QStringLiteral("/Old.mp3"));  // left alone

    const ToolResult result = RunCli({"convert", "--quiet", "--output-dir", out, data}, world);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(result.err, QString()) << "quiet: no progress and no summary";
    EXPECT_EQ(NamesIn(out, QStringLiteral("*")), QStringList({"Jan.mp3", "Mar.mp3"}));
    ExpectWholeMp3(out + QStringLiteral("/Jan.mp3"));
    ExpectWholeMp3(out + QStringLiteral("/Mar.mp3"));
    EXPECT_EQ(ReadBytes(data + QStringLiteral("/Old.mp3")), QByteArray("an earlier result"));
    ExpectNothingLeft(world, out);
}

// Two People.csv from different folders into one output folder: both MP3s are kept and standard
// output names the files written. --verbose lists each MP3's chapters, one a sheet.
TEST(ConvertTool, SameNamesIntoOneFolderAndTheChapters) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    const QString out = MakeTempFolder(QStringLiteral("out"));
    QDir(data).mkpath(QStringLiteral("a"));
    QDir(data).mkpath(QStringLiteral("b"));
    WriteCsv(data + QStringLiteral("/a/People.csv"), 3);
    WriteCsv(data + QStringLiteral("/b/People.csv"), 4);
    Xlsx xlsx;
    xlsx.sheets = {{"Income", RowsBody({{"Rent", "900"}}), ""},
                   {"Costs", RowsBody({{"Food", "300"}}), ""},
                   {"Summary", RowsBody({{"Left", "600"}}), ""}};
    xlsx.write(data + QStringLiteral("/Budget.xlsx"));

    const ToolResult result = RunCli({"convert", "--verbose", "--jobs", "2", "--output-dir", out,
                                      data + "/a/People.csv", data + "/b/People.csv", data + "/Budget.xlsx"},
                                     world);
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    QStringList written = Lines(result.out);
    written.sort();
    EXPECT_EQ(written, QStringList({out + "/Budget.mp3", out + "/People (2).mp3", out + "/People.mp3"}));
    EXPECT_EQ(NamesIn(out, QStringLiteral("*")), QStringList({"Budget.mp3", "People (2).mp3", "People.mp3"}));
    ExpectWholeMp3(out + QStringLiteral("/People.mp3"));
    ExpectWholeMp3(out + QStringLiteral("/People (2).mp3"));
    const QStringList err = Lines(result.err);
    const qsizetype listed = err.indexOf(QStringLiteral("tonalith-cli: Chapters of %1/Budget.mp3:").arg(out));
    ASSERT_GE(listed, 0) << result.err.toStdString();
    EXPECT_EQ(err.value(listed + 1), QStringLiteral("tonalith-cli: 0:00:00.000  Income"));
    EXPECT_TRUE(err.value(listed + 2).endsWith(QStringLiteral("  Costs"))) << result.err.toStdString();
    EXPECT_TRUE(err.value(listed + 3).endsWith(QStringLiteral("  Summary"))) << result.err.toStdString();
    ExpectNothingLeft(world, out);
}

// An eSpeak NG voice: its speech is the same on every run. (Flite's 16 kHz speech is resampled
// with dither, which differs from run to run.)
const QString RepeatableVoice = QStringLiteral("en-us - eSpeak NG");

// Several workbooks at once give the very same files as one after another, also for a
// workbook that is cut into several chunks and joined.
TEST(ConvertTool, JobsGiveTheSameFiles) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    WriteCsv(data + QStringLiteral("/Long.csv"), 120, QStringLiteral("a"));  // three chunks at the slowest rate
    WriteCsv(data + QStringLiteral("/Short.csv"), 2);
    WriteCsv(data + QStringLiteral("/Other.csv"), 4, QStringLiteral("b"));
    QMap<QString, QByteArray> first;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const QString out = MakeTempFolder(QStringLiteral("out"));
        const ToolResult result = RunCli(
            {"convert", "--voice", RepeatableVoice, "--rate", "-10", "--jobs", jobs, "--output-dir", out, data}, world);
        ASSERT_EQ(result.code, 0) << result.err.toStdString();
        for (const QString& name :
             {QStringLiteral("Long.mp3"), QStringLiteral("Short.mp3"), QStringLiteral("Other.mp3")}) {
            const QByteArray bytes = ReadBytes(out + QLatin1Char('/') + name);
            EXPECT_GT(CountMpegFrames(bytes), 10) << name.toStdString();
            if (first.contains(name)) {
                EXPECT_TRUE(bytes == first[name]) << name.toStdString() << " differs";
            }
            first[name] = bytes;
        }
        ExpectNothingLeft(world, out);
    }
    EXPECT_GT(first[QStringLiteral("Long.mp3")].size(), 3 * first[QStringLiteral("Short.mp3")].size());
}

// Without options the tool speaks with the window's stored voice, rate and volume.
TEST(ConvertTool, StoredChoicesLikeTheWindow) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    WriteCsv(data + QStringLiteral("/Book.csv"), 2);
    const ToolResult voices = RunCli({"voices"}, world);
    ASSERT_EQ(voices.code, 0) << voices.err.toStdString();
    const QStringList list = Lines(voices.out);
    QString repeatable;
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(list[i].startsWith(QString::number(i) + QLatin1Char('\t'))) << list[i].toStdString();
        if (list[i].endsWith(QLatin1Char(' ') + RepeatableVoice))
            repeatable = QString::number(i);
    }
    ASSERT_FALSE(repeatable.isEmpty()) << "needs the eSpeak NG voice en-us";

    auto convert = [&](const QStringList& options) {
        const QString out = MakeTempFolder(QStringLiteral("out"));
        const ToolResult result =
            RunCli(QStringList{"convert", "--output-dir", out} + options + QStringList{data}, world);
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        return ReadBytes(out + QStringLiteral("/Book.mp3"));
    };
    WriteBytesFile("[Tonalith]\nCombo1=" + repeatable.toUtf8() + "\nSpeech Rate=4\nVolume Level=50\n", SettingsFile());
    const QByteArray stored = convert({});
    ClearSettings();
    const QByteArray given = convert({"--voice", repeatable, "--rate", "4", "--volume", "50"});
    const QByteArray windowRateAndVolume = convert({"--voice", repeatable});
    EXPECT_GT(CountMpegFrames(stored), 10);
    EXPECT_TRUE(stored == given);
    EXPECT_FALSE(stored == windowRateAndVolume);
    EXPECT_TRUE(windowRateAndVolume == convert({"--voice", repeatable, "--rate", "-3", "--volume", "100"}));
}

// A missing output folder is made with the folders above it; one that takes no new file is
// told once at the start, not once for every workbook, and nothing is converted.
TEST(ConvertTool, OutputFolderIsMadeWhenMissingAndOneThatTakesNoFilesIsToldOnce) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    WriteCsv(data + QStringLiteral("/One.csv"), 1);
    WriteCsv(data + QStringLiteral("/Two.csv"), 1);

    const QString made = MakeTempFolder(QStringLiteral("out")) + QStringLiteral("/Audio/2024");
    const ToolResult result = RunCli({"convert", "--quiet", "--output-dir", made, data + "/One.csv"}, world);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    ExpectWholeMp3(made + QStringLiteral("/One.mp3"));

    // The super-user may write anywhere a folder's mode forbids; no one makes files in /proc/sys.
    const QString closed = MakeTempFolder(QStringLiteral("closed"));
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner);
    const QString untakeable = ::geteuid() == 0 ? QStringLiteral("/proc/sys") : closed;
    const QString file = WriteCsv(MakeTempFolder(QStringLiteral("plain")) + QStringLiteral("/file.csv"), 1);
    struct Case {
        QString folder;
        const char* says;
    } cases[] = {
        {untakeable, "cannot be written"},
        {file + QStringLiteral("/below"), "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const ToolResult refused = RunCli({"convert", "--output-dir", c.folder, data}, world);
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err.count(QLatin1String(c.says)), 1) << refused.err.toStdString();
        EXPECT_FALSE(refused.err.contains(QStringLiteral("FAILED"))) << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(NamesIn(closed, QStringLiteral("*")).isEmpty());
}

TEST(ConvertTool, UsageErrorsEndWithTwo) {
    const ToolWorld world = MakeToolWorld();
    const QString book = WriteCsv(world.workingFolder + QStringLiteral("/Book.csv"), 1);
    struct Case {
        QStringList arguments;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"convert"}, "needs at least one workbook"},
        {{"convert", "--volume", "200", book}, "--volume takes"},
        {{"convert", "--voice", "no such voice at all", book}, "--voice: no voice is called"},
        {{"convert", "--voice", "100000", book}, "--voice: there is no voice 100000"},
    };
    for (const Case& c : cases) {
        const ToolResult result = RunCli(c.arguments, world);
        EXPECT_EQ(result.code, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(c.says))) << result.err.toStdString();
        EXPECT_FALSE(PathExists(world.workingFolder + QStringLiteral("/Book.mp3")));
    }
}

// Links back up the tree once made the scan run for ever; a Latin-1 name was skipped.
TEST(ConvertTool, FolderWithLinksAndANameThatIsNotUtf8) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    const QString out = MakeTempFolder(QStringLiteral("out"));
    QDir(data).mkpath(QStringLiteral("a"));
    QDir(data).mkpath(QStringLiteral("b"));
    WriteCsv(data + QStringLiteral("/a/Jan.csv"), 2);
    for (const char* link : {"a/up", "b/up"})
        ASSERT_EQ(::symlink("..", (NativePath(data) + '/' + link).constData()), 0);
    ASSERT_EQ(::symlink(".", (NativePath(data) + "/self").constData()), 0);
    const QByteArray latin1 = NativePath(data) + "/caf\xe9.csv";
    FILE* file = std::fopen(latin1.constData(), "wb");
    ASSERT_TRUE(file);
    std::fputs("Coffee,2\nTea,3\n", file);
    std::fclose(file);
    WriteBytesFile("a picture", data + QStringLiteral("/cover.png"));

    const ToolResult result = RunCli({"convert", "--quiet", "--output-dir", out, data}, world);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // Each workbook once, named on standard output by the bytes of its name.
    QStringList made = Lines(result.out);
    made.sort();
    EXPECT_EQ(made, QStringList({out + "/Jan.mp3", QString::fromUtf8(NativePath(out) + "/caf\xe9.mp3")}));
    ExpectWholeMp3(out + QStringLiteral("/Jan.mp3"));
    ExpectWholeMp3(PathFromNative(NativePath(out) + "/caf\xe9.mp3"));
    // Qt's own removal of the test folders cannot name these.
    ::unlink(latin1.constData());
    ::unlink((NativePath(out) + "/caf\xe9.mp3").constData());
}

// Ctrl-C while an MP3 is being encoded: the tool ends its children, removes its run folders and
// every unfinished MP3, and leaves earlier MP3s as they were.
TEST(ConvertTool, CtrlCStopsCleanly) {
    const ToolWorld world = MakeToolWorld();
    const QString data = MakeTempFolder(QStringLiteral("books"));
    const QStringList names = {"One", "Two", "Three", "Four"};
    for (const QString& name : names) {
        WriteCsv(data + QLatin1Char('/') + name + QStringLiteral(".csv"), 150);
        WriteBytesFile("earlier " + name.toUtf8(), data + QLatin1Char('/') + name + QStringLiteral(".mp3"));
    }
    auto tool = StartCli({"convert", "--jobs", "2", "--rate", "0", data}, world);
    // The encoder writes its parts into the run folders.
    const auto encoding = [&] {
        QDirIterator it(world.temp, {QStringLiteral("output*.mp3")}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    };
    QElapsedTimer waited;
    waited.start();
    while (!encoding() && tool->state() == QProcess::Running && waited.elapsed() < 600000)
        QThread::msleep(20);
    ASSERT_TRUE(encoding()) << "the encoder never started";
    ::kill(static_cast<pid_t>(tool->processId()), SIGINT);
    const ToolResult result = Finish(*tool);

    EXPECT_EQ(result.code, 130) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Stopping"))) << result.err.toStdString();
    ExpectNothingLeft(world, data);
    for (const QString& name : names) {
        // The earlier files are not the program's: kept, and any MP3 made sits beside them whole.
        EXPECT_EQ(ReadBytes(data + QLatin1Char('/') + name + QStringLiteral(".mp3")), "earlier " + name.toUtf8());
        const QString made = data + QLatin1Char('/') + name + QStringLiteral(" (2).mp3");
        if (QFileInfo::exists(made)) {
            EXPECT_GT(CountMpegFrames(ReadBytes(made)), 10) << name.toStdString() << ": an MP3 is a whole one";
        }
    }
    // No encoder of the run lives on: each would name the run's TEMP in its arguments.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray command = ReadBytes(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        EXPECT_FALSE(command.contains(world.temp.toUtf8())) << "process " << pid.toStdString() << " lives on";
    }
}

}  // namespace
}  // namespace tonalith::testkit
