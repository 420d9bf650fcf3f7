// tonalith-cli convert and voices, run as the built program on small workbooks made here.
#include "clitool.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>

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
    EXPECT_EQ(made, QStringList({data + "/Budget.mp3", prices})) << "standard output names each MP3 made";
    ExpectWholeMp3(prices);
    ExpectWholeMp3(data + QStringLiteral("/Budget.mp3"));  // the earlier file is replaced
    const QStringList failures = Lines(result.err).filter(QStringLiteral("FAILED"));
    ASSERT_EQ(failures.size(), 2) << result.err.toStdString();
    EXPECT_TRUE(failures.filter(data + "/Broken.xlsx: ").size() == 1 &&
                failures.filter(data + "/Broken.xlsx: ").first().contains(QStringLiteral("cannot be read")))
        << result.err.toStdString();
    EXPECT_TRUE(failures.filter(data + "/Missing.csv: ").size() == 1 &&
                failures.filter(data + "/Missing.csv: ").first().contains(QStringLiteral("does not exist")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("2 of 4 workbooks converted, 2 failed")));
    ExpectNothingLeft(world, data);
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
    QElapsedTimer waited;
    waited.start();
    while (NamesIn(data, QStringLiteral(".tonalith-*")).isEmpty() && tool->state() == QProcess::Running &&
           waited.elapsed() < 600000)
        QThread::msleep(20);
    ASSERT_FALSE(NamesIn(data, QStringLiteral(".tonalith-*")).isEmpty()) << "the encoder never started";
    ::kill(static_cast<pid_t>(tool->processId()), SIGINT);
    const ToolResult result = Finish(*tool);

    EXPECT_EQ(result.code, 130) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Stopping"))) << result.err.toStdString();
    ExpectNothingLeft(world, data);
    for (const QString& name : names) {
        const QByteArray mp3 = ReadBytes(data + QLatin1Char('/') + name + QStringLiteral(".mp3"));
        if (mp3 != "earlier " + name.toUtf8()) {
            EXPECT_GT(CountMpegFrames(mp3), 10) << name.toStdString() << ": a replaced MP3 is a whole one";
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
