// The final MP3: put in place whole, never over a file the program did not make, under a
// numbered name where the usual one is taken, and nothing left behind by a run that is gone.

#include "conversion/finalfile.h"
#include "common/failure.h"
#include "common/paths.h"
#include "conversion/id3tag.h"
#include "runkit.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

QByteArray Ours(const char* audio) {
    TagContent content;
    content.title = QStringLiteral("Book");
    return Id3Tag(content) + audio;
}

QStringList HiddenParts(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".tonalith-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Writes bytes through a final file and puts it in place.
QString Place(const QString& output, RunOutputs& outputs, const QByteArray& bytes) {
    FinalFile final(output, outputs);
    final.write(bytes.constData(), static_cast<size_t>(bytes.size()));
    return final.commit();
}

class FinalFileModes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { UseUnnamedFilesForTesting(GetParam()); }
    void TearDown() override { UseUnnamedFilesForTesting(true); }
};

}  // namespace

TEST_P(FinalFileModes, ReplacesOnlyTheProgramsOwnMp3) {
    struct Case {
        const char* name;
        std::function<void(const QString& dir)> before;
        const char* written;  // the name the new MP3 gets
    };
    const auto file = [](const char* name, const QByteArray& bytes) {
        return [=](const QString& dir) { WriteBytesFile(bytes, dir + QLatin1Char('/') + QLatin1String(name)); };
    };
    QByteArray unmarked = Ours("audio");
    unmarked.replace("PRIV", "PRIX");  // a tag that names the program, without the private frame
    QByteArray otherOwner = Ours("audio");
    otherOwner.replace("Tonalith", "Tonalite");
    const Case cases[] = {
        {"nothing there", [](const QString&) {}, "Book.mp3"},
        {"an MP3 the program made", file("Book.mp3", Ours("earlier")), "Book.mp3"},
        {"a file without the mark", file("Book.mp3", "the user's own"), "Book (2).mp3"},
        {"a tag without the mark", file("Book.mp3", unmarked), "Book (2).mp3"},
        {"a private frame of another owner", file("Book.mp3", otherOwner), "Book (2).mp3"},
        {"an ID3v2.4 tag", file("Book.mp3", QByteArray(Ours("audio")).replace(3, 1, "\x04")), "Book (2).mp3"},
        {"a cut-off tag", file("Book.mp3", Ours("").left(12)), "Book (2).mp3"},
        {"an empty file", file("Book.mp3", ""), "Book (2).mp3"},
        {"two foreign files, then one of ours",
         [&](const QString& dir) {
             file("Book.mp3", "mine")(dir);
             file("Book (2).mp3", "mine too")(dir);
             file("Book (3).mp3", Ours("earlier"))(dir);
         },
         "Book (3).mp3"},
        {"a link to an MP3 of ours",
         [&](const QString& dir) {
             file("Target.mp3", Ours("earlier"))(dir);
             QFile::link(dir + QStringLiteral("/Target.mp3"), dir + QStringLiteral("/Book.mp3"));
         },
         "Book (2).mp3"},
        {"a folder", [](const QString& dir) { QDir(dir).mkdir(QStringLiteral("Book.mp3")); }, "Book (2).mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = MakeTempFolder(QStringLiteral("final"));
        c.before(dir);
        QStringList before;
        for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (name != QLatin1String(c.written))
                before << name + QLatin1Char('=') +
                              QString::fromLatin1(ReadFile(dir + QLatin1Char('/') + name).toHex());
        RunOutputs outputs;
        const QByteArray made = Ours("new audio");
        EXPECT_EQ(Place(dir + QStringLiteral("/Book.mp3"), outputs, made), dir + QLatin1Char('/') + c.written);
        EXPECT_EQ(ReadFile(dir + QLatin1Char('/') + c.written), made);
        QStringList after;
        for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (name != QLatin1String(c.written))
                after << name + QLatin1Char('=') + QString::fromLatin1(ReadFile(dir + QLatin1Char('/') + name).toHex());
        EXPECT_EQ(after, before) << "every other file stays as it was";
        EXPECT_TRUE(HiddenParts(dir).isEmpty());
    }
}

TEST_P(FinalFileModes, AWorkbookOfTheSameRunGetsTheNextNumber) {
    const QString dir = MakeTempFolder(QStringLiteral("final"));
    const QString book = dir + QStringLiteral("/Book.mp3");
    RunOutputs run;
    EXPECT_EQ(Place(book, run, Ours("xlsx")), book);
    EXPECT_EQ(Place(book, run, Ours("csv")), dir + QStringLiteral("/Book (2).mp3"));
    EXPECT_EQ(Place(book, run, Ours("ods")), dir + QStringLiteral("/Book (3).mp3"));
    EXPECT_EQ(ReadFile(book), Ours("xlsx"));

    RunOutputs nextRun;  // replaces the earlier run's MP3s, in the same order
    EXPECT_EQ(Place(book, nextRun, Ours("xlsx again")), book);
    EXPECT_EQ(Place(book, nextRun, Ours("csv again")), dir + QStringLiteral("/Book (2).mp3"));
    EXPECT_EQ(ReadFile(dir + QStringLiteral("/Book (2).mp3")), Ours("csv again"));
    EXPECT_TRUE(HiddenParts(dir).isEmpty());
}

TEST_P(FinalFileModes, UnfinishedFilesLeaveNothing) {
    const QString dir = MakeTempFolder(QStringLiteral("final"));
    RunOutputs outputs;
    {
        FinalFile final(dir + QStringLiteral("/Book.mp3"), outputs);
        final.write("half", 4);
        if (GetParam()) {
            EXPECT_TRUE(final.partPath().isEmpty());
            EXPECT_TRUE(HiddenParts(dir).isEmpty()) << "an unnamed file is seen nowhere";
        } else {
            // Named after the process, so that a later run can tell an abandoned one.
            EXPECT_TRUE(FileNameOf(final.partPath()).startsWith(QStringLiteral(".tonalith-%1-").arg(::getpid())));
            EXPECT_EQ(HiddenParts(dir).size(), 1);
        }
    }
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndPartFiles, FinalFileModes, ::testing::Values(true, false),
                         [](const auto& mode) { return mode.param ? "Unnamed" : "PartFile"; });

TEST(FinalFile, TheFirstFileOfARunInAFolderRemovesAbandonedParts) {
    const QString dir = MakeTempFolder(QStringLiteral("final"));
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const QString abandoned = QStringLiteral(".tonalith-%1-Ab3dE6gH.part").arg(gone);
    const QStringList kept = {
        QStringLiteral(".tonalith-1-Ab3dE6gH.part"),                   // a process that runs
        QStringLiteral(".tonalith-%1-Ab3dE6gH.part").arg(::getpid()),  // this very one
        QStringLiteral(".tonalith-Ab3dE6gH.part"),                     // no process named
        QStringLiteral(".tonalith-%1-Ab3dE6gH.mp3").arg(gone),         // not a part file
        QStringLiteral("Book.part"),
    };
    for (const QString& name : kept + QStringList{abandoned})
        WriteBytesFile("x", dir + QLatin1Char('/') + name);

    RunOutputs outputs;
    Place(dir + QStringLiteral("/Book.mp3"), outputs, Ours("audio"));
    EXPECT_FALSE(PathExists(dir + QLatin1Char('/') + abandoned));
    for (const QString& name : kept)
        EXPECT_TRUE(PathExists(dir + QLatin1Char('/') + name)) << name.toStdString();
}

TEST(FinalFile, NumberedNames) {
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o/Book.mp3"), 1), QStringLiteral("/o/Book.mp3"));
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o/Book.mp3"), 2), QStringLiteral("/o/Book (2).mp3"));
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o.d/Book"), 12), QStringLiteral("/o.d/Book (12)"));
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o/.mp3"), 2), QStringLiteral("/o/.mp3 (2)"));
}
