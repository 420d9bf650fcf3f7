// A full disk is told as such, "No space left on device", wherever the tool writes: the sheet
// text and the speech in its working folder, the MP3 in the output folder; and nothing
// half-written is left behind. Each case runs tonalith-cli with one of those folders on a tmpfs
// of 64 KB, which the helper tinydisk mounts in a user and mount namespace of its own
// (`unshare -rm`), so that the test needs no privilege and nothing outside sees the mount.
#include "clitool.h"
#include "support/testenv.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tonalith::testkit {
namespace {

constexpr char RepeatableVoice[] = "en-us - eSpeak NG";
constexpr int MountRefused = 125;  // tinydisk's exit code when the tmpfs cannot be mounted

// Why the namespaces cannot be had here (a container may forbid them), or nothing.
QString WhyNoNamespaces(const QString& unshare) {
    if (unshare.isEmpty())
        return QStringLiteral("the program unshare is not installed");
    QProcess probe;
    probe.start(unshare, {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("user namespaces are not available (unshare -rm true fails: %1)")
            .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
    return {};
}

struct TinyDiskRun {
    ToolResult tool;
    QStringList left;  // what is left below the tiny folder, relative to it
};

// Runs `tonalith-cli convert` on the workbook with `tiny` on a 64 KB tmpfs, TEMP at `temp`
// and the MP3 going to `output`.
TinyDiskRun ConvertOnTinyDisk(const QString& unshare, const QString& tiny, const QString& temp, const QString& output,
                              const QString& workbook) {
    const QString listing = MakeTempFolder(QStringLiteral("listing")) + QStringLiteral("/left.txt");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), temp);
    process.setProcessEnvironment(environment);
    process.setProgram(unshare);
    process.setArguments({QStringLiteral("-rm"), QStringLiteral(TONALITH_BINARY_DIR "/tinydisk"), tiny,
                          QStringLiteral("64k"), listing, QStringLiteral(TONALITH_BINARY_DIR "/tonalith-cli"),
                          QStringLiteral("convert"), QStringLiteral("--quiet"), QStringLiteral("--voice"),
                          QLatin1String(RepeatableVoice), QStringLiteral("--output-dir"), output, workbook});
    process.start();
    process.waitForStarted();
    TinyDiskRun run;
    run.tool = Finish(process);
    run.left = QString::fromUtf8(ReadBytes(listing)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

TEST(FullDisk, IsToldAndLeavesNothingHalfWritten) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (const QString why = WhyNoNamespaces(unshare); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    struct Case {
        const char* what;
        bool tinyOutput;  // the output folder is on the tmpfs; else the working folder (TEMP) is
        int rows;         // of the workbook
    };
    const Case cases[] = {
        {"the MP3 in the output folder", true, 40},
        {"the sheet text in the working folder", false, 5000},  // some 70 KB of text
        {"the speech in the working folder", false, 3},         // the WAV of a few seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString data = MakeTempFolder(QStringLiteral("books"));
        const QString book = WriteCsv(data + QStringLiteral("/Book.csv"), c.rows);
        const QString tiny = MakeTempFolder(QStringLiteral("tiny"));
        const QString temp = c.tinyOutput ? MakeTempFolder(QStringLiteral("tooltemp")) : tiny;
        const QString output = c.tinyOutput ? tiny : MakeTempFolder(QStringLiteral("out"));
        const TinyDiskRun run = ConvertOnTinyDisk(unshare, tiny, temp, output, book);
        if (run.tool.code == MountRefused)
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << run.tool.err.toStdString();

        EXPECT_EQ(run.tool.code, 1) << run.tool.err.toStdString();
        EXPECT_TRUE(run.tool.out.isEmpty()) << "no MP3 is named as made";
        // The one FAILED line names the file that did not fit, on the tiny disk, and the reason.
        const QString failed = QStringLiteral("FAILED %1: Cannot write %2/").arg(book, tiny);
        EXPECT_EQ(run.tool.err.count(failed), 1) << run.tool.err.toStdString();
        EXPECT_TRUE(run.tool.err.contains(QStringLiteral(": No space left on device\n"))) << run.tool.err.toStdString();
        // Neither a run folder nor an MP3, whole or in part, named or hidden, stays behind.
        EXPECT_EQ(run.left, QStringList()) << "left on the tiny disk";
        EXPECT_EQ(NamesIn(output, QStringLiteral("*")), QStringList()) << "left in the output folder";
        EXPECT_EQ(NamesIn(temp, QStringLiteral("*")), QStringList()) << "left in the working folder";
    }
}

}  // namespace
}  // namespace tonalith::testkit
