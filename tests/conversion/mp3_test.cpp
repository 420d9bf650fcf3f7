#include "common/appinfo.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/process.h"
#include "conversion/encoder.h"
#include "conversion/finalfile.h"
#include "conversion/join.h"
#include "conversion/runfolder.h"
#include "runkit.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

QStringList LeftoverTemporaries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".tonalith-*")}, QDir::Files | QDir::Hidden);
}

}  // namespace

TEST(Join, CommandLineExactly) {
    EXPECT_EQ(JoinCommandLine({QStringLiteral("/t/output001.mp3"), QStringLiteral("/t/output002.mp3")},
                              QStringLiteral("/out/Book.mp3")),
              QStringLiteral("copy /y \"/t/output001.mp3\" /b + \"/t/output002.mp3\" /b \"/out/Book.mp3\""));
    EXPECT_EQ(JoinCommandLine({QStringLiteral("/t/a b/1.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.mp3")},
                              QStringLiteral("O")),
              QStringLiteral("copy /y \"/t/a b/1.mp3\" /b + \"2.mp3\" /b + \"3.mp3\" /b \"O\""));
}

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
        final.write("tag-", 4);
        JoinParts(parts, final);
        EXPECT_EQ(final.commit(), output);
    }
    EXPECT_EQ(ReadFile(output), QByteArray("tag-first-second-third"));

    const QString other = dir + QStringLiteral("/Other.mp3");
    WriteBytesFile("old output", other);
    {
        FinalFile final(other, outputs);
        EXPECT_THROW(JoinParts({parts[0], dir + QStringLiteral("/missing.mp3")}, final), Failure);
    }
    EXPECT_EQ(ReadFile(other), QByteArray("old output"));
    EXPECT_TRUE(LeftoverTemporaries(dir).isEmpty());
    EXPECT_THROW(FinalFile(dir + QStringLiteral("/no such folder/Book.mp3"), outputs), Failure);
}

TEST(RunFolder, PrivateAndRemovedWithEverythingInIt) {
    const QString outside = MakeTempFolder(QStringLiteral("outside"));
    WriteBytesFile("keep", outside + QStringLiteral("/keep.txt"));
    QString path;
    {
        RunFolder folder;
        path = folder.path();
        EXPECT_EQ(FolderOf(path), TempFolder() + QLatin1Char('/'));
        EXPECT_TRUE(FileNameOf(path).startsWith(QStringLiteral("tonalith-")));
        struct stat info {};
        ASSERT_EQ(::stat(NativePath(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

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
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    try {
        FindEncoder();
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("Debian package lame")));
    }
    qputenv("PATH", path);
}

TEST(Encoder, OddPathsReachTheEncoderAsSingleArguments) {
    RunFolder folder;
    folder.placeEncoder(FindEncoder());
    const QString dir = MakeTempFolder(QStringLiteral("odd"));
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
    RecordingRunner runner;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString wav = dir + QLatin1Char('/') + name + QStringLiteral(".wav");
        const QString mp3 = dir + QLatin1Char('/') + name + QStringLiteral(".mp3");
        WriteBytesFile(ToneWav(0.2), wav);
        int ticks = 0;
        EXPECT_EQ(WAVToMP3(wav, mp3, folder.encoder(), [&] { ++ticks; }), 0);
        EXPECT_GE(ticks, 1);
        EXPECT_GT(CountMpegFrames(ReadFile(mp3)), 0);
        EXPECT_EQ(runner.starts.back(), (QStringList{folder.encoder(), QStringLiteral("-h"), wav, mp3}));
    }
    EXPECT_FALSE(PathExists(dir + QStringLiteral("/pwned")));
    EXPECT_FALSE(PathExists(QDir::currentPath() + QStringLiteral("/pwned")));
}
