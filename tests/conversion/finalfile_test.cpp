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
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

// Ours tags with this digest unless told otherwise, so two default calls name the same workbook
// and one may replace the other.
constexpr char BookDigest[] = "b00c";  // stands for WorkbookDigest of the workbook converted

// An MP3 as the program writes it: its own Id3Tag, titled Book and naming the workbook, followed
// by the audio bytes unchanged.
QByteArray Ours(const char* audio, const char* workbook = BookDigest) {
    TagContent content;
    content.title = QStringLiteral("Book");
    content.workbook = workbook;
    return Id3Tag(content) + audio;
}

// Four bytes, most significant first, the way an ID3v2.3 frame size is stored; 314 gives 00 00 01
// 3A.
QByteArray BigEndian(uint32_t value) {
    return QByteArray(1, char(value >> 24)) + char(value >> 16) + char(value >> 8) + char(value);
}

// Seven bits to a byte with the top bit clear, the way ID3v2 stores a tag size and ID3v2.4 a frame
// size; 314 gives 00 00 02 3A, and bits above the 28th are lost.
QByteArray SyncSafe(uint32_t value) {
    return QByteArray(1, char((value >> 21) & 0x7F)) + char((value >> 14) & 0x7F) + char((value >> 7) & 0x7F) +
           char(value & 0x7F);
}

// One frame as a tag of the version stores it.
QByteArray Frame(int version, const char* id, const QByteArray& body, char flags = 0) {
    // The ten-byte header holds the four-character id, the body size in the version's encoding, a
    // zero status byte and the format flags byte, and the body follows it.
    return QByteArray(id, 4) + (version == 4 ? SyncSafe(body.size()) : BigEndian(body.size())) + '\0' + flags + body;
}

QByteArray Tag(int version, char flags, const QByteArray& frames) {
    // A ten-byte ID3v2 header with revision 0, whose sync-safe size counts only the frames and
    // padding after it; callers pass flag 0x80 for unsynchronisation and 0x40 for an extended
    // header.
    return QByteArray("ID3", 3) + char(version) + '\0' + flags + SyncSafe(frames.size()) + frames;
}

// Unsynchronisation: a zero after every 0xFF that a sync or a zero follows.
QByteArray Unsynchronised(const QByteArray& data) {
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += data[i];
        // A zero goes after 0xFF when the next byte is 0xE0 or above, is zero, or does not exist,
        // so FF E0 becomes FF 00 E0 and FF 00 becomes FF 00 00; a reader must drop those zeros
        // before it parses frames.
        if (uchar(data[i]) == 0xFF && (i + 1 == data.size() || uchar(data[i + 1]) >= 0xE0 || data[i + 1] == '\0'))
            out += '\0';
    }
    return out;
}

// The mark's body for the workbook, as the program writes it.
QByteArray MarkBody(const char* workbook = BookDigest) {
    // With empty audio only the tag is left, so the slice below is the mark frame's body alone.
    const QByteArray tag = Ours("", workbook);
    const qsizetype at = tag.indexOf("Tonalith");
    // The cut relies on the program's mark body starting with the owner string Tonalith and on the
    // TIT2 frame header following right after it.
    return tag.mid(at, tag.indexOf("TIT2") - at);
}

// A tag as editors write it: the mark after other frames (some large), padding at the end.
QByteArray Edited(int version, const QByteArray& mark = MarkBody(), char markFlags = 0) {
    // Text bodies start with encoding byte zero; the picture's 300 bytes of 0xFF make its body 314
    // bytes, a size that ID3v2.3 and ID3v2.4 write differently (see BigEndian and SyncSafe).
    const QByteArray text = '\0' + QByteArray("Book");
    const QByteArray picture = '\0' + QByteArray("image/png\0\3\0", 13) + QByteArray(300, '\xFF');
    // The mark comes fourth, so a reader has to walk three other frames first; the 64 zero bytes
    // of padding counted in the tag size then end the frame list.
    return Tag(version, 0,
               Frame(version, "TIT2", text) + Frame(version, "APIC", picture) + Frame(version, "TCON", text) +
                   Frame(version, "PRIV", mark, markFlags) + QByteArray(64, '\0')) +
           "audio";
}

QStringList HiddenParts(const QString& folder) {
    // Hidden is needed because the names begin with a dot; System also lists FIFOs, sockets and
    // device files, so no kind of part entry slips past the check.
    return QDir(folder).entryList({QStringLiteral(".tonalith-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Writes bytes through a final file and puts it in place.
QString Place(const QString& output, RunOutputs& outputs, const QByteArray& bytes) {
    FinalFile final(output, outputs);
    final.write(bytes.constData(), static_cast<size_t>(bytes.size()));
    // commit returns the path the file was actually put at, and the tests compare that path with
    // the expected numbered name.
    return final.commit();
}

// Runs each test twice, once with unnamed files (true) and once with named part files in the
// output folder (false).
class FinalFileModes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { UseUnnamedFilesForTesting(GetParam()); }
    // Sets the mode back to unnamed files, so tests outside this suite run in that mode.
    void TearDown() override { UseUnnamedFilesForTesting(true); }
};

}  // namespace

TEST_P(FinalFileModes, ReplacesOnlyTheProgramsOwnMp3) {
    // Each case prepares a folder, places a new MP3 at Book.mp3 and names the file it must end up
    // in.
    struct Case {
        const char* name;
        std::function<void(const QString& dir)> before;
        const char* written;  // the name the new MP3 gets
    };
    // Returns a preparer that writes the bytes under that name in the given folder.
    const auto file = [](const char* name, const QByteArray& bytes) {
        return [=](const QString& dir) { WriteBytesFile(bytes, dir + QLatin1Char('/') + QLatin1String(name)); };
    };
    QByteArray unmarked = Ours("audio");
    unmarked.replace("PRIV", "PRIX");  // a tag that names the program, without the private frame
    QByteArray otherOwner = Ours("audio");
    // The owner string differs by one letter and the frame is otherwise as the program writes it,
    // so only the owner check can refuse it.
    otherOwner.replace("Tonalith", "Tonalite");
    // Book.mp3 is replaced only when it is a regular file with this workbook's mark, in ID3v2.3 or
    // ID3v2.4 and wherever the frame sits, including after unsynchronisation, past an extended
    // header or behind a data-length prefix (v2.4 flag 0x01). An encrypted frame (v2.3 flag 0x40),
    // another workbook, a mark with no workbook, v2.2, a cut tag, a link or a folder each send the
    // new MP3 to the next number.
    const Case cases[] = {
        {"nothing there", [](const QString&) {}, "Book.mp3"},
        {"an MP3 the program made", file("Book.mp3", Ours("earlier")), "Book.mp3"},
        {"an MP3 the program made from another workbook", file("Book.mp3", Ours("other", "0the2")), "Book (2).mp3"},
        {"a mark that names no workbook", file("Book.mp3", Ours("earlier", "")), "Book (2).mp3"},
        {"the mark moved by an editor (ID3v2.3)", file("Book.mp3", Edited(3)), "Book.mp3"},
        {"the mark moved by an editor (ID3v2.4)", file("Book.mp3", Edited(4)), "Book.mp3"},
        {"a marked ID3v2.4 frame with a data length",
         file("Book.mp3", Edited(4, SyncSafe(MarkBody().size()) + MarkBody(), 0x01)), "Book.mp3"},
        {"an unsynchronised ID3v2.3 tag",
         file("Book.mp3", Tag(3, char(0x80),
                              Unsynchronised(Frame(3, "APIC", QByteArray("\xFF\xE0\xFF\0\xFF", 5)) + Frame(3, "PRIV", MarkBody())))),
         "Book.mp3"},
        {"an ID3v2.3 tag with an extended header",
         file("Book.mp3", Tag(3, 0x40, BigEndian(6) + QByteArray(6, '\0') + Frame(3, "PRIV", MarkBody()))),
         "Book.mp3"},
        {"another workbook's mark moved by an editor", file("Book.mp3", Edited(4, MarkBody("0the2"))),
         "Book (2).mp3"},
        {"an encrypted private frame", file("Book.mp3", Edited(3, MarkBody(), 0x40)), "Book (2).mp3"},
        {"a file without the mark", file("Book.mp3", "the user's own"), "Book (2).mp3"},
        {"a tag without the mark", file("Book.mp3", unmarked), "Book (2).mp3"},
        {"a private frame of another owner", file("Book.mp3", otherOwner), "Book (2).mp3"},
        {"an ID3v2.2 tag", file("Book.mp3", QByteArray(Ours("audio")).replace(3, 1, "\x02")), "Book (2).mp3"},
        {"a cut-off tag", file("Book.mp3", Ours("").left(12)), "Book (2).mp3"},
        {"an empty file", file("Book.mp3", ""), "Book (2).mp3"},
        {"two foreign files, then one of ours",
         [&](const QString& dir) {
             // Book.mp3 and Book (2).mp3 are foreign, so the search goes on to Book (3).mp3, which
             // is ours and is replaced rather than passed over.
             file("Book.mp3", "mine")(dir);
             file("Book (2).mp3", "mine too")(dir);
             file("Book (3).mp3", Ours("earlier"))(dir);
         },
         "Book (3).mp3"},
        {"a link to an MP3 of ours",
         [&](const QString& dir) {
             file("Target.mp3", Ours("earlier"))(dir);
             // ReadFile follows the link, so the unchanged-files check below also shows that the
             // target MP3 was not rewritten.
             QFile::link(dir + QStringLiteral("/Target.mp3"), dir + QStringLiteral("/Book.mp3"));
         },
         "Book (2).mp3"},
        {"a folder", [](const QString& dir) { QDir(dir).mkdir(QStringLiteral("Book.mp3")); }, "Book (2).mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one case's files out of the next.
        const QString dir = MakeTempFolder(QStringLiteral("final"));
        c.before(dir);
        QStringList before;
        // Takes a snapshot as name=hex contents of every entry except the expected one, hidden
        // names included.
        for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (name != QLatin1String(c.written))
                before << name + QLatin1Char('=') +
                              QString::fromLatin1(ReadFile(dir + QLatin1Char('/') + name).toHex());
        // A new RunOutputs for each case, so no placement made in an earlier case is remembered.
        RunOutputs outputs;
        const QByteArray made = Ours("new audio");
        EXPECT_EQ(Place(dir + QStringLiteral("/Book.mp3"), outputs, made), dir + QLatin1Char('/') + c.written);
        EXPECT_EQ(ReadFile(dir + QLatin1Char('/') + c.written), made);
        QStringList after;
        for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (name != QLatin1String(c.written))
                after << name + QLatin1Char('=') + QString::fromLatin1(ReadFile(dir + QLatin1Char('/') + name).toHex());
        EXPECT_EQ(after, before) << "every other file stays as it was";
        // In both modes, commit leaves no .tonalith- part file behind.
        EXPECT_TRUE(HiddenParts(dir).isEmpty());
    }
}

TEST_P(FinalFileModes, AWorkbookOfTheSameRunGetsTheNextNumber) {
    const QString dir = MakeTempFolder(QStringLiteral("final"));
    const QString book = dir + QStringLiteral("/Book.mp3");
    RunOutputs run;
    EXPECT_EQ(Place(book, run, Ours("xlsx")), book);
    // Book.mp3 now carries the default workbook's mark, so the c5f workbook goes to Book (2).mp3
    // and the 0d5 workbook to Book (3).mp3.
    EXPECT_EQ(Place(book, run, Ours("csv", "c5f")), dir + QStringLiteral("/Book (2).mp3"));
    EXPECT_EQ(Place(book, run, Ours("ods", "0d5")), dir + QStringLiteral("/Book (3).mp3"));
    EXPECT_EQ(ReadFile(book), Ours("xlsx"));

    RunOutputs nextRun;  // each replaces the MP3 of its own workbook, in any order
    // Found by its c5f mark in Book (2).mp3, even though it is placed before the workbook that
    // owns Book.mp3.
    EXPECT_EQ(Place(book, nextRun, Ours("csv again", "c5f")), dir + QStringLiteral("/Book (2).mp3"));
    EXPECT_EQ(Place(book, nextRun, Ours("xlsx again")), book);
    EXPECT_EQ(ReadFile(dir + QStringLiteral("/Book (2).mp3")), Ours("csv again", "c5f"));
    EXPECT_TRUE(HiddenParts(dir).isEmpty());
}

TEST_P(FinalFileModes, UnfinishedFilesLeaveNothing) {
    const QString dir = MakeTempFolder(QStringLiteral("final"));
    RunOutputs outputs;
    {
        // Never committed: leaving the block destroys it, and the test expects nothing it wrote to
        // remain.
        FinalFile final(dir + QStringLiteral("/Book.mp3"), outputs);
        final.write("half", 4);
        // In unnamed mode the data has no name in the folder, so partPath is empty and no hidden
        // part is listed.
        if (GetParam()) {
            EXPECT_TRUE(final.partPath().isEmpty());
            EXPECT_TRUE(HiddenParts(dir).isEmpty()) << "an unnamed file is seen nowhere";
        } else {
            // Named after the process, so that a later run can tell an abandoned one.
            EXPECT_TRUE(FileNameOf(final.partPath()).startsWith(QStringLiteral(".tonalith-%1-").arg(::getpid())));
            EXPECT_EQ(HiddenParts(dir).size(), 1);
        }
    }
    // After destruction the folder is empty, with no part file and no Book.mp3.
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Adds Unnamed or PartFile to each test name, depending on the mode.
INSTANTIATE_TEST_SUITE_P(UnnamedAndPartFiles, FinalFileModes, ::testing::Values(true, false),
                         [](const auto& mode) { return mode.param ? "Unnamed" : "PartFile"; });

TEST(FinalFile, TheFirstFileOfARunInAFolderRemovesAbandonedParts) {
    const QString dir = MakeTempFolder(QStringLiteral("final"));
    // A child that exits at once leaves a process id that, once the child is reaped, names no
    // running process.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    // The child calls _exit before reaching this line, so only the parent asserts.
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // The name of a part file left by the ended process: .tonalith-, its id, a dash, a suffix,
    // then .part.
    const QString abandoned = QStringLiteral(".tonalith-%1-Ab3dE6gH.part").arg(gone);
    const QStringList kept = {
        QStringLiteral(".tonalith-1-Ab3dE6gH.part"),                   // a process that runs
        QStringLiteral(".tonalith-%1-Ab3dE6gH.part").arg(::getpid()),  // this very one
        QStringLiteral(".tonalith-Ab3dE6gH.part"),                     // no process named
        QStringLiteral(".tonalith-%1-Ab3dE6gH.mp3").arg(gone),         // not a part file
        QStringLiteral("Book.part"),
    };
    // Writes the kept names and the abandoned name, each as a one-byte file.
    for (const QString& name : kept + QStringList{abandoned})
        WriteBytesFile("x", dir + QLatin1Char('/') + name);

    RunOutputs outputs;
    // The first Place of a fresh RunOutputs in this folder sweeps it and removes only the part
    // named after an ended process.
    Place(dir + QStringLiteral("/Book.mp3"), outputs, Ours("audio"));
    EXPECT_FALSE(PathExists(dir + QLatin1Char('/') + abandoned));
    for (const QString& name : kept)
        EXPECT_TRUE(PathExists(dir + QLatin1Char('/') + name)) << name.toStdString();
}

// A tag editor saves the tag as ID3v2.4 and moves the frames about; the MP3 stays the program's.
TEST(FinalFile, AnMp3RetaggedByATagEditorIsReplacedAsTheProgramsOwn) {
    // findExecutable searches PATH, and the test is skipped where the tool is missing.
    const QString mid3v2 = QStandardPaths::findExecutable(QStringLiteral("mid3v2"));
    if (mid3v2.isEmpty())
        GTEST_SKIP() << "mid3v2 is not installed";
    const QString dir = MakeTempFolder(QStringLiteral("final"));
    const QString book = dir + QStringLiteral("/Book.mp3");
    WriteBytesFile(Ours("earlier"), book);
    // mid3v2 rewrites the tag in place, changing the genre and the title, and the title gets a
    // non-ASCII letter.
    ASSERT_EQ(QProcess::execute(mid3v2, {QStringLiteral("--genre"), QStringLiteral("Speech"), QStringLiteral("--song"),
                                         QStringLiteral("Renamed \u00e9"), book}),
              0);
    ASSERT_TRUE(ReadFile(book).startsWith(QByteArray("ID3\x04", 4))) << "saved as ID3v2.4";
    RunOutputs outputs;
    // Still replaced at the usual name, because the mark survives the rewrite.
    EXPECT_EQ(Place(book, outputs, Ours("new")), book);
    EXPECT_EQ(ReadFile(book), Ours("new"));
}

TEST(FinalFile, NumberedNames) {
    // Number 1 leaves the path as it is; from 2 on, " (n)" goes before the last extension of the
    // file name, and a dot in a folder name is not taken for one.
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o/Book.mp3"), 1), QStringLiteral("/o/Book.mp3"));
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o/Book.mp3"), 2), QStringLiteral("/o/Book (2).mp3"));
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o.d/Book"), 12), QStringLiteral("/o.d/Book (12)"));
    // A numbered name keeps to the name limit: the stem gives way, never half a character.
    const QString longStem(251, QLatin1Char('a'));
    // 251 a's plus .mp3 make 255 bytes, and adding " (2)" would make 259, so the stem drops to 247
    // a's: 247 + 4 + 4 = 255.
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o/") + longStem + QStringLiteral(".mp3"), 2, 255),
              QStringLiteral("/o/") + QString(247, QLatin1Char('a')) + QStringLiteral(" (2).mp3"));
    const QString wide = QString(125, QChar(0x00E9)) + QStringLiteral("a");  // 251 bytes of UTF-8
    // The stem gets 255 - 5 for " (10)" - 4 for .mp3 = 246 bytes; cutting the 251 bytes from the
    // end drops the a and two é, which leaves 123 é of two bytes each.
    const QString shortened = NumberedOutputPath(QStringLiteral("/o/") + wide + QStringLiteral(".mp3"), 10, 255);
    EXPECT_EQ(shortened, QStringLiteral("/o/") + QString(123, QChar(0x00E9)) + QStringLiteral(" (10).mp3"));
    EXPECT_LE(NativePath(FileNameOf(shortened)).size(), 255);
    // A name that is all extension gets the number after it.
    EXPECT_EQ(NumberedOutputPath(QStringLiteral("/o/.mp3"), 2), QStringLiteral("/o/.mp3 (2)"));
}
