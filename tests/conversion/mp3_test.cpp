/*
 * Checks how the conversion handles files and processes: joining part MP3s into a final file and
 * what a failed join leaves behind, the private run folder, and the sweep of folders left by ended
 * runs. It also checks the encoder wrapper. The encoder tests find the real lame on PATH and
 * record the argument lists started. They also run small shell scripts in its place that hang,
 * crash, fail or write the wrong output. Each test works in its own temporary folder.
 */
#include "common/appinfo.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/trap.h"
#include "conversion/encoder.h"
#include "conversion/finalfile.h"
#include "conversion/join.h"
#include "conversion/runfolder.h"
#include "runkit.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

// Uses the same pattern as the final file's part names; without QDir::System only hidden files,
// not FIFOs or sockets, are listed.
QStringList LeftoverTemporaries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".tonalith-*")}, QDir::Files | QDir::Hidden);
}

}  // namespace

TEST(Join, PartsInOrderAndNothingInPlaceOnFailure) {
    const QString dir = MakeTempFolder(QStringLiteral("join"));
    QStringList parts;
    for (const char* bytes : {"first-", "second-", "third"}) {
        parts << dir + QStringLiteral("/part%1.mp3").arg(parts.size() + 1);
        WriteBytesFile(bytes, parts.back());
    }
    const QString output = dir + QStringLiteral("/Book.mp3");
    RunOutputs outputs;
    {
        FinalFile final(output, outputs);
        // The tag goes first, then JoinParts appends each part, in list order, to the same file.
        final.write("tag-", 4);
        JoinParts(parts, final);
        EXPECT_EQ(final.commit(), output);
    }
    // The result is the tag and the three parts back to back, with nothing between them.
    EXPECT_EQ(ReadFile(output), QByteArray("tag-first-second-third"));

    const QString other = dir + QStringLiteral("/Other.mp3");
    WriteBytesFile("old output", other);
    {
        // Joining with a missing second part throws, and the FinalFile is then destroyed without
        // commit.
        FinalFile final(other, outputs);
        EXPECT_THROW(JoinParts({parts[0], dir + QStringLiteral("/missing.mp3")}, final), Failure);
    }
    // The earlier Other.mp3 is untouched and no .tonalith- temporary remains.
    EXPECT_EQ(ReadFile(other), QByteArray("old output"));
    EXPECT_TRUE(LeftoverTemporaries(dir).isEmpty());
    // A FinalFile in a folder that does not exist fails at construction, before any write.
    EXPECT_THROW(FinalFile(dir + QStringLiteral("/no such folder/Book.mp3"), outputs), Failure);
}

TEST(RunFolder, PrivateAndRemovedWithEverythingInIt) {
    const QString outside = MakeTempFolder(QStringLiteral("outside"));
    WriteBytesFile("keep", outside + QStringLiteral("/keep.txt"));
    QString path;
    {
        // The folder lives only for this block, and its destruction removes it with everything
        // inside.
        RunFolder folder;
        path = folder.path();
        // FolderOf keeps the trailing slash, hence the added slash.
        EXPECT_EQ(FolderOf(path), TempFolder() + QLatin1Char('/'));
        EXPECT_TRUE(FileNameOf(path).startsWith(QStringLiteral("tonalith-")));
        struct stat info {};
        ASSERT_EQ(::stat(NativePath(path).constData(), &info), 0);
        // Only the owner may read, write or enter it.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // placeEncoder puts an executable named lame inside the run folder; the one FindEncoder
        // found is still there after the folder goes.
        folder.placeEncoder(FindEncoder());
        EXPECT_TRUE(QFileInfo(folder.encoder()).isExecutable());
        EXPECT_EQ(FileNameOf(folder.encoder()), QStringLiteral("lame"));
        WriteBytesFile("x", folder.file(QStringLiteral("output001.txt")));
        // A link in the folder goes with it; what it points to stays.
        ASSERT_EQ(
            ::symlink(NativePath(outside).constData(), NativePath(folder.file(QStringLiteral("link"))).constData()), 0);
    }
    EXPECT_FALSE(PathExists(path));
    EXPECT_TRUE(PathExists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(PathExists(FindEncoder()));

    RunFolder first, second;  // two runs at once never share a folder
    EXPECT_NE(first.path(), second.path());
}

TEST(Encoder, MissingEncoderNamesTheDebianPackage) {
    // PATH is narrowed to a folder that does not exist, so FindEncoder finds nothing; PATH is set
    // back afterwards.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    try {
        FindEncoder();
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        // The failure tells the user which Debian package holds the encoder.
        EXPECT_TRUE(failure.description().contains(QStringLiteral("Debian package lame")));
    }
    qputenv("PATH", path);
}

TEST(Encoder, OddPathsReachTheEncoderAsSingleArguments) {
    RunFolder folder;
    folder.placeEncoder(FindEncoder());
    const QString dir = MakeTempFolder(QStringLiteral("odd"));
    // Names with spaces, quotes, shell substitution and separators, a leading option, a line break
    // and non-Latin letters.
    const QStringList names = {
        QStringLiteral("with space"),
        QStringLiteral("quote\"d 'single'"),
        QStringLiteral("$(touch pwned)"),
        QStringLiteral("a;touch pwned;b"),
        QStringLiteral("-h --help"),
        QStringLiteral("line\nbreak"),
        QStringLiteral("\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c"),
        QStringLiteral("`touch pwned` | &"),
    };
    // Records the argument list of each started process in starts.
    RecordingRunner runner;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString wav = dir + QLatin1Char('/') + name + QStringLiteral(".wav");
        const QString mp3 = dir + QLatin1Char('/') + name + QStringLiteral(".mp3");
        WriteBytesFile(ToneWav(0.2), wav);
        int ticks = 0;
        // 0 means success, and here the callback is called at least once.
        EXPECT_EQ(WAVToMP3(wav, mp3, folder.encoder(), [&] { ++ticks; }), 0);
        EXPECT_GE(ticks, 1);
        // The output holds at least one MPEG frame.
        EXPECT_GT(CountMpegFrames(ReadFile(mp3)), 0);
        // Each path reaches the encoder as a single argument after -h, not split or rewritten.
        EXPECT_EQ(runner.starts.back(), (QStringList{folder.encoder(), QStringLiteral("-h"), wav, mp3}));
    }
    // No file named pwned exists in the work folder or the current folder, so no shell ran the
    // names.
    EXPECT_FALSE(PathExists(dir + QStringLiteral("/pwned")));
    EXPECT_FALSE(PathExists(QDir::currentPath() + QStringLiteral("/pwned")));
}

// Run folders left by a program that was killed outright go at the next start; a folder whose
// owner still runs, a link, and anything not made by a run stay.
TEST(RunFolder, AbandonedFoldersAreRemovedAndNothingElse) {
    // A sleep that has already ended leaves a process id that names no running process.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const QByteArray endedPid = QByteArray::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString temp = TempFolder();
    // Makes a folder in the temp folder shaped like a run folder, with an optional owner file
    // holding a process id and a start time, and a speech file.
    auto makeFolder = [&](const char* name, const QByteArray& owner) {
        const QString path = temp + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(QDir().mkpath(path));
        if (!owner.isNull())
            WriteBytesFile(owner, path + QStringLiteral("/owner"));
        WriteBytesFile("speech", path + QStringLiteral("/output001.wav"));
        return path;
    };
    RunFolder live;  // owned by this very process
    const QByteArray self = QByteArray::number(::getpid());
    const QString gone = makeFolder("tonalith-gone01", endedPid + " 12345\n");
    const QString reused = makeFolder("tonalith-reuse1", self + " 1\n");  // same id, other start time
    // No owner file at the top, but one in a subfolder names the ended process; this stands for a
    // folder caught halfway through removal, and it still goes.
    const QString halfRemoved = makeFolder("tonalith-half01", QByteArray());
    QDir().mkpath(halfRemoved + QStringLiteral("/gone"));
    WriteBytesFile(endedPid + " 12345\n", halfRemoved + QStringLiteral("/gone/owner"));
    const QString unknownOwner = makeFolder("tonalith-nowner", QByteArray());
    const QString otherName = makeFolder("tonalith-not-a-run-folder", endedPid + " 12345\n");
    const QString outside = MakeTempFolder(QStringLiteral("outside"));
    WriteBytesFile(endedPid + " 12345\n", outside + QStringLiteral("/owner"));
    // A link named like a run folder, pointing at a folder whose owner file names the ended
    // process; the link stays and the target keeps its files.
    const QString link = temp + QStringLiteral("/tonalith-link01");
    ASSERT_EQ(::symlink(NativePath(outside).constData(), NativePath(link).constData()), 0);

    // Three go: the ended owner, the reused id and the half-removed folder, and the return value
    // counts them.
    EXPECT_EQ(RemoveAbandonedRunFolders(), 3);
    EXPECT_FALSE(PathExists(gone));
    EXPECT_FALSE(PathExists(reused));
    EXPECT_FALSE(PathExists(halfRemoved));
    EXPECT_TRUE(PathExists(live.file(QStringLiteral("owner"))));
    EXPECT_TRUE(PathExists(unknownOwner + QStringLiteral("/output001.wav")));  // may be in the making
    // A name not in the run-folder form stays, whatever its owner file says.
    EXPECT_TRUE(PathExists(otherName + QStringLiteral("/owner")));
    EXPECT_TRUE(PathExists(outside + QStringLiteral("/owner")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The folders and the link that the sweep kept are removed by hand here.
    QFile::remove(link);
    QDir(unknownOwner).removeRecursively();
    QDir(otherName).removeRecursively();
}

// An encoder that misbehaves is reported once with what went wrong, and gives no MP3: one that
// hangs without output is ended, one that crashes or fails says so, and output that is not MPEG
// frames is refused even when the encoder claims success.
TEST(Encoder, MisbehavingEncodersAreToldWithTheirReason) {
    const QString dir = MakeTempFolder(QStringLiteral("encoders"));
    const QString wav = dir + QStringLiteral("/speech.wav");
    WriteBytesFile(ToneWav(0.2), wav);
    struct Case {
        const char* name;
        const char* script;
        const char* says;
    } cases[] = {
        {"hangs", "exec sleep 60\n", "The MP3 encoder wrote nothing for 0.3 seconds and was ended."},
        {"crashes", "kill -SEGV $$\n", "The MP3 encoder crashed (Segmentation fault)."},
        {"fails", "exit 3\n", "The MP3 encoder failed (exit code 3)."},
        {"writes text", "echo 'this is no MP3' > \"$3\"\n", "The MP3 encoder's output is not MP3."},
        {"writes nothing", ": > \"$3\"\n", "The MP3 encoder's output is not MP3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes a shell script named lame- plus the case name and passes it as the
        // encoder.
        const QString encoder =
            dir + QStringLiteral("/lame-") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        WriteBytesFile(QByteArray("#!/bin/sh\n") + c.script, encoder);
        // Made executable for the owner, so it can be started directly.
        QFile::setPermissions(encoder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString mp3 = dir + QStringLiteral("/speech.mp3");
        // Removed first, so a file left by the previous case cannot pass for this case's output.
        QFile::remove(mp3);
        // Expects this error report to be shown.
        ScriptedDialogs dialogs;
        dialogs.expectMessage(ErrorReportText(QString::fromLatin1(c.says), Literal::WAVToMP3, 106));
        // A silenceMs of 300 is the 0.3 seconds in the hang message, and every case returns
        // nonzero.
        EXPECT_NE(WAVToMP3(wav, mp3, encoder, {}, EncoderLimits{.silenceMs = 300}), 0);
    }
}
