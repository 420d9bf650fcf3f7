#include "common/paths.h"
#include "common/failure.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tonalith;

TEST(Paths, NameHelpers) {
    struct Case {
        const char* in;
        const char* fileName;
        const char* stripped;
        const char* folder;
    };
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
    EXPECT_EQ(StripExtension(QStringLiteral("Book.2021.xlsx")), QStringLiteral("Book.2021"));
    EXPECT_EQ(ShortPathOf(QStringLiteral("/a b/c")), QStringLiteral("/a b/c"));
}

TEST(Paths, CleanPath) {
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
    EXPECT_TRUE(IsFolder(dir + QLatin1Char('/')));
    EXPECT_FALSE(PathExists(file));
    EXPECT_FALSE(IsFolder(QString()));
    EXPECT_FALSE(PathExists(QString()));

    WriteTextFile(QStringLiteral("Quilvara Temp Folder Test file"), file);
    EXPECT_TRUE(PathExists(file));
    EXPECT_FALSE(IsFolder(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Quilvara Temp Folder Test file\r\n"));
    f.close();

    QFile::setPermissions(file, QFile::ReadOwner);
    DeleteFileQuiet(file);
    EXPECT_FALSE(PathExists(file));
    DeleteFileQuiet(file);  // a missing file is no failure

    WriteBytesFile(QByteArray("\x00\x01\xff", 3), file);
    EXPECT_EQ(QFile(file).size(), 3);
    EXPECT_THROW(WriteBytesFile("x", dir + QStringLiteral("/missing/x.bin")), Failure);
}
