/*
 * Checks the path helpers of common/paths with tables of inputs and expected results: splitting a
 * name into file, folder and stem; collapsing doubled slashes; testing existence and writing
 * files; the round trip between native byte names and QString; and turning command-line arguments
 * and "~" into full paths. The tests that touch the file system work in fresh temporary folders.
 * CommandLineAndHomePaths also calls chdir, which changes the working directory for every later
 * test in the same process.
 */
#include "common/paths.h"
#include "common/failure.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <unistd.h>
#include <cstdio>

#include <gtest/gtest.h>

using namespace tonalith;

TEST(Paths, NameHelpers) {
    struct Case {
        const char* in;
        const char* fileName;
        const char* stripped;
        const char* folder;
    };
    // The table shows the rules. The folder part keeps its trailing slash and is empty when the
    // path has no slash. A leading dot counts as an extension only after a folder: "/data/.xls"
    // strips to "/data/", while ".xls" on its own is kept whole.
    const Case cases[] = {
        {"/data/Book.2021.xlsx", "Book.2021.xlsx", "/data/Book.2021", "/data/"},
        {"/data/.xls", ".xls", "/data/", "/data/"},
        {"Book", "Book", "Book", ""},
        {".xls", ".xls", ".xls", ""},
        {"/", "", "/", "/"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FileNameOf(QString::fromUtf8(c.in)), QString::fromUtf8(c.fileName));
        EXPECT_EQ(StripExtension(QString::fromUtf8(c.in)), QString::fromUtf8(c.stripped));
        EXPECT_EQ(FolderOf(QString::fromUtf8(c.in)), QString::fromUtf8(c.folder));
    }
    // A bare file name loses only its last extension, "Book.2021.xlsx" giving "Book.2021".
    EXPECT_EQ(StripExtension(QStringLiteral("Book.2021.xlsx")), QStringLiteral("Book.2021"));
    // A path with a space comes back unchanged.
    EXPECT_EQ(ShortPathOf(QStringLiteral("/a b/c")), QStringLiteral("/a b/c"));
}

TEST(Paths, CleanPath) {
    // Doubled slashes are replaced in one left-to-right pass. So inside a path, runs of three and
    // of four slashes both end as two, and a lone "//" ends as "/".
    const std::pair<const char*, const char*> cases[] = {
        {"/out//Book.mp3", "/out/Book.mp3"},
        {"/out///Book.mp3", "/out//Book.mp3"},  // one pass over non-overlapping pairs
        {"/out////Book.mp3", "/out//Book.mp3"},
        {"////server/share", "/server/share"},  // a leading run becomes one
        {"out//a", "out/a"},
        {"", ""},
        {"/", "/"},
        {"//", "/"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CleanPath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Paths, ExistenceAndFiles) {
    const QString dir = testkit::MakeTempFolder();
    const QString file = dir + QStringLiteral("/a file.txt");
    EXPECT_TRUE(PathExists(dir));
    EXPECT_TRUE(IsFolder(dir));
    // A folder is still found when a trailing slash is added.
    EXPECT_TRUE(IsFolder(dir + QLatin1Char('/')));
    EXPECT_FALSE(PathExists(file));
    // An empty path is neither an existing path nor a folder.
    EXPECT_FALSE(IsFolder(QString()));
    EXPECT_FALSE(PathExists(QString()));

    WriteTextFile(QStringLiteral("Quilvara Temp Folder Test file"), file);
    EXPECT_TRUE(PathExists(file));
    EXPECT_FALSE(IsFolder(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // WriteTextFile appends "\r\n" after the text, so the bytes read back are the text followed by
    // CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("Quilvara Temp Folder Test file\r\n"));
    f.close();

    // The file is made read-only for its owner first, to show that DeleteFileQuiet still removes
    // it.
    QFile::setPermissions(file, QFile::ReadOwner);
    DeleteFileQuiet(file);
    EXPECT_FALSE(PathExists(file));
    DeleteFileQuiet(file);  // a missing file is no failure

    // WriteBytesFile writes the bytes as given, the zero byte included, so the size is 3.
    WriteBytesFile(QByteArray("\x00\x01\xff", 3), file);
    EXPECT_EQ(QFile(file).size(), 3);
    // A missing parent folder is not created; the write throws Failure.
    EXPECT_THROW(WriteBytesFile("x", dir + QStringLiteral("/missing/x.bin")), Failure);
}

// As the table shows, each byte that is not valid UTF-8 becomes one code unit of 0xDC00 plus the
// byte; for example 0xE9 becomes 0xDCE9. NativePath turns such a unit back into its byte, so every
// name round-trips.
TEST(Paths, NamesThatAreNotUtf8KeepTheirBytes) {
    // Builds a QString from raw UTF-16 units, because lone surrogates such as 0xDCED cannot be
    // written as a string literal.
    auto units = [](std::initializer_list<char16_t> list) {
        return QString(reinterpret_cast<const QChar*>(list.begin()), static_cast<qsizetype>(list.size()));
    };
    struct Case {
        QByteArray native;
        QString text;
    };
    const Case cases[] = {
        {"/data/Book.xlsx", QStringLiteral("/data/Book.xlsx")},
        {"/data/caf\xc3\xa9.csv", QStringLiteral("/data/café.csv")},                                  // UTF-8
        {"/data/caf\xe9.csv", QStringLiteral("/data/caf") + QChar(0xDCE9) + QStringLiteral(".csv")},  // Latin-1
        {"\xf0\x9f\x93\x8a.xlsx", QStringLiteral("\U0001F4CA.xlsx")},                                 // outside the BMP
        {"\xed\xa0\x80", units({0xDCED, 0xDCA0, 0xDC80})},  // an encoded surrogate
        {"\xc3", QString(QChar(0xDCC3))},                   // a cut-off sequence
        {"\xc0\xaf", units({0xDCC0, 0xDCAF})},              // an overlong "/"
        {"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native.toHex().toStdString());
        EXPECT_EQ(PathFromNative(c.native), c.text);
        EXPECT_EQ(NativePath(c.text), c.native);
    }
    // Unpaired surrogates that stand for no byte have no bytes of their own.
    EXPECT_EQ(NativePath(QString(QChar(0xD800))), QByteArray("\xef\xbf\xbd"));
    // 0xDC41 would stand for byte 0x41, which is valid UTF-8 on its own and so is never produced
    // by PathFromNative. It is therefore replaced, not turned back into a byte.
    EXPECT_EQ(NativePath(QString(QChar(0xDC41))), QByteArray("\xef\xbf\xbd"));

    // Such a file can be found, sized and read by its name.
    const QByteArray folder = NativePath(testkit::MakeTempFolder());
    // The file is created through fopen with the raw bytes, so its name exists only in the form
    // that is not UTF-8.
    FILE* raw = std::fopen((folder + "/r\xe9sum\xe9.csv").constData(), "wb");
    ASSERT_TRUE(raw);
    std::fputs("a,b\n", raw);
    std::fclose(raw);
    const QString path = PathFromNative(folder + "/r\xe9sum\xe9.csv");
    EXPECT_TRUE(PathExists(path));
    // FileSizeOf counts bytes: "a,b\n" is 4.
    EXPECT_EQ(FileSizeOf(path), 4);
    ::unlink(NativePath(path).constData());  // Qt's own removal of the test folder cannot name it
}

// The chdir into a fresh folder makes relative arguments resolve against a known place.
TEST(Paths, CommandLineAndHomePaths) {
    const QString home = QDir::homePath();
    const QString here = testkit::MakeTempFolder(QStringLiteral("cwd"));
    ASSERT_EQ(::chdir(NativePath(here).constData()), 0);
    struct Case {
        QByteArray argument;
        QString path;
    };
    // Relative arguments are joined to the working directory and cleaned, with "." and ".."
    // resolved and a trailing slash dropped. A file URL loses its scheme and has "%20" decoded to
    // a space.
    const Case cases[] = {
        {"/data/Budget.xlsx", QStringLiteral("/data/Budget.xlsx")},
        {"Budget.xlsx", here + QStringLiteral("/Budget.xlsx")},
        {"reports/", here + QStringLiteral("/reports")},
        {"../x/./Book.ods", QDir::cleanPath(here + QStringLiteral("/../x/Book.ods"))},
        {"file:///data/My%20Book.xlsx", QStringLiteral("/data/My Book.xlsx")},
        {"/data/caf\xe9.csv", PathFromNative("/data/caf\xe9.csv")},  // not UTF-8: its bytes kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        EXPECT_EQ(CommandLinePath(c.argument), c.path);
    }
    // A Latin-1 argument survives the whole way back to its original bytes.
    EXPECT_EQ(NativePath(CommandLinePath("/data/caf\xe9.csv")), QByteArray("/data/caf\xe9.csv"));

    EXPECT_EQ(ExpandHome(QStringLiteral("~")), home);
    EXPECT_EQ(ExpandHome(QStringLiteral("~/Audio")), home + QStringLiteral("/Audio"));
    // Only "~" on its own or at the start before a slash is expanded. "~other" is not taken as
    // another user's home.
    for (const char* unchanged : {"~other/Audio", "/data/~/x", "Audio~", ""})
        EXPECT_EQ(ExpandHome(QString::fromUtf8(unchanged)), QString::fromUtf8(unchanged));
}
