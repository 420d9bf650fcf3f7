/*
 * Tests for the file-listing helpers: matching names against wildcard patterns, listing one
 * folder's openable files, reading file attributes, the recursive folder scan, turning the scan
 * prompt's answer into a pattern, checking an open-files answer against its buffer size, and the
 * folder browser's result. Tests that touch the disk build a fresh temporary tree with MakeTree,
 * so each starts from known contents. The dialog test scripts its answers in ScriptedDialogs, and
 * they are used up in the order they were queued.
 */
#include "inputs/filelisting.h"
#include "common/failure.h"
#include "inputs/adding.h"
#include "support/filetree.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tonalith;
using testkit::MakeTree;

// Matching ignores letter case, including non-ASCII letters, and must cover the whole name:
// "notes.txt.bak" fails "*.txt". "?" takes exactly one character, so "a12.csv" and "a.csv" both
// fail "a?.csv". "*" may take nothing, as "report.xl" shows, and "*.*" matches names with no dot
// at all, such as "README".
TEST(FileListing, Patterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Book1.xlsx", "*.xl*", true},     {"OLD.XLS", "*.xl*", true},
        {"plan.ods", "*.xl*", false},      {"report.xl", "*.xl*", true},
        {"xlsx", "*.xl*", false},          {"notes.txt", "*.txt", true},
        {"notes.txt.bak", "*.txt", false}, {"a1.csv", "a?.csv", true},
        {"a12.csv", "a?.csv", false},      {"a.csv", "a?.csv", false},
        {"README", "*.*", true},           {"a.b.c", "*.*", true},
        {".profile", "*.*", true},         {"anything at all", "*", true},
        {"Ärger.XLSX", "ärger.*", true},   {"data.2024.xlsx", "*.2024.*", true},
        {"x.csv", "*.xl*", false},         {"abc", "a*b*c", true},
        {"acb", "a*b*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
            << c.name << " against " << c.pattern;
}

// ListFiles gives bare names, not paths. It leaves out the folder named like a workbook and the
// dangling link, and keeps the dot-named file.
TEST(FileListing, ListsOpenableFilesInNameOrderHiddenIncludedFoldersLeftOut) {
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"b.xlsx", "A.xls", ".hidden.xlsx", "folder.xlsx/", "notes.txt", "c.XLSX"});
    ASSERT_EQ(::symlink("missing.xlsx", QFile::encodeName(root + "/broken.xlsx").constData()), 0);
    EXPECT_EQ(ListFiles(root, "*.xl*"), (QStringList{".hidden.xlsx", "A.xls", "b.xlsx", "c.XLSX"}));
    // With a trailing slash on the folder, "*.*" counts the five regular files: the four workbooks
    // and notes.txt.
    EXPECT_EQ(ListFiles(root + "/", "*.*").size(), 5);
    EXPECT_TRUE(ListFiles(root, "*.pdf").isEmpty());
    // A folder that does not exist gives an empty list rather than a Failure.
    EXPECT_TRUE(ListFiles(root + "/nowhere", "*.*").isEmpty());
}

// A regular file carries Archive, a leading dot adds Hidden, and folders carry Directory. A path
// that is missing or empty, or a link to nothing, throws Failure instead of returning a value.
TEST(FileListing, OpenableFilesAndAttributes) {
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"plain.xlsx", ".dot.xlsx", "Sub/", ".Hidden/"});
    ::symlink("nothing", QFile::encodeName(root + "/broken").constData());

    struct Case {
        QString path;
        bool openable;
        int attributes;
    };
    const Case cases[] = {
        {root + "/plain.xlsx", true, Attribute::Archive},
        {root + "/.dot.xlsx", true, Attribute::Hidden | Attribute::Archive},
        {root + "/Sub", false, Attribute::Directory},
        {root + "/Sub/", false, Attribute::Directory},
        {root + "/.Hidden", false, Attribute::Directory | Attribute::Hidden},
        {root + "/missing.xlsx", false, -1},
        {root + "/broken", false, -1},
        {"", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(IsOpenableFile(c.path), c.openable);
        // A value of -1 marks the cases that must throw.
        if (c.attributes < 0) {
            EXPECT_THROW(AttributesOf(c.path), Failure);
        } else if (::geteuid() == 0) {
            // root may write everything, so nothing is read-only for it
            EXPECT_EQ(AttributesOf(c.path), c.attributes);
        } else {
            // For an ordinary user the ReadOnly bit is masked off before comparing, so only the
            // other bits are checked here.
            EXPECT_EQ(AttributesOf(c.path) & ~Attribute::ReadOnly, c.attributes);
        }
    }
}

// The scan goes down into Sub and returns full paths, the root's own files first. It drops names
// starting with "~" (including "~$" owner files), the ".~lock" file and the hidden ".cache.xlsx".
TEST(FileListing, ScanSkipsLockFilesTildeNamesAndHiddenFiles) {
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"Book1.xlsx", "~$Book1.xlsx", "~temp.xls", "notes.txt", ".~lock.Book1.xlsx#", ".cache.xlsx",
                    "Sub/~$Other.xlsx", "Sub/Other.xlsx"});
    EXPECT_EQ(FolderScanPaths(root, "*.xl*"), (QStringList{root + "/Book1.xlsx", root + "/Sub/Other.xlsx"}));
    // "*" answers "*.*": every file of any kind, still without "~" names and plain hidden files.
    EXPECT_EQ(FolderScanPaths(root, "*.*"),
              (QStringList{root + "/Book1.xlsx", root + "/notes.txt", root + "/Sub/Other.xlsx"}));
}

// The answer to the folder scan's prompt is an extension, unless it holds a dot and a wildcard:
// then it is a pattern of whole names, used as typed.
TEST(FileListing, FolderScanAnswers) {
    struct Case {
        const char* answer;
        const char* pattern;
    };
    const Case cases[] = {
        {"csv", "*.csv"},
        {"xl*", "*.xl*"},
        {"*", "*.*"},
        {".csv", "*.csv"},
        {".xl*", "*.xl*"},
        {"*.csv", "*.csv"},
        {"Report*.xlsx", "Report*.xlsx"},
        {"report?.xl*", "report?.xl*"},
        {"2021.xl?", "2021.xl?"},
        // A dot without a wildcard is part of the extension.
        {"xls.bak", "*.xls.bak"},
        {"2021.xlsx", "*.2021.xlsx"},
        {".xls.bak", "*.xls.bak"},
    };
    // Worked case: "xls.bak" has a dot but no wildcard, so it is treated as an extension and gets
    // "*." put in front, giving "*.xls.bak".
    for (const Case& c : cases)
        EXPECT_EQ(FolderScanPattern(c.answer), c.pattern) << c.answer;

    // A file named like the answer itself is not what a dotted extension asks for.
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"Budget.xls.bak", "xls.bak", "Budget.xls", "Sales.2021.xlsx", "2021.xlsx", "Sub/Old.XLS.BAK"});
    // "*.xls.bak" needs at least a dot before "xls", so the file named just "xls.bak" is left out.
    // Case-blind matching keeps "Sub/Old.XLS.BAK".
    EXPECT_EQ(FolderScanPaths(root, FolderScanPattern("xls.bak")),
              (QStringList{root + "/Budget.xls.bak", root + "/Sub/Old.XLS.BAK"}));
    EXPECT_EQ(FolderScanPaths(root, FolderScanPattern("2021.xlsx")), QStringList{root + "/Sales.2021.xlsx"});
}

// OpenFilesPaths returns one path, several paths in one folder, and paths in the root folder
// unchanged.
TEST(FileListing, OpenFilesAnswer) {
    const QString folder = "/home/user/Data";
    EXPECT_EQ(OpenFilesPaths({"/home/user/Data/one.xls"}), QStringList{"/home/user/Data/one.xls"});
    EXPECT_EQ(OpenFilesPaths({folder + "/a.xls", folder + "/b.xls", folder + "/c.xls"}),
              (QStringList{folder + "/a.xls", folder + "/b.xls", folder + "/c.xls"}));
    EXPECT_EQ(OpenFilesPaths({"/a.xls", "/b.xls"}), (QStringList{"/a.xls", "/b.xls"}));

    // The buffer holds 30000 characters: one path and its terminator, or the folder, each name,
    // their terminators and a closing one.
    EXPECT_FALSE(OpenFilesAnswerTooLong({}));
    // 1 + 29998 characters plus the terminator is exactly 30000 and fits. One more character gives
    // 30001, which is too long.
    EXPECT_FALSE(OpenFilesAnswerTooLong({"/" + QString(29998, 'a')}));
    EXPECT_TRUE(OpenFilesAnswerTooLong({"/" + QString(29999, 'a')}));
    QStringList many;
    const QString name(95, 'n');  // 96 characters with its terminator
    // The folder is 15 characters. 15 + 1 + 96·n + 1 ≤ 30000 holds up to n = 312 (29969), so the
    // loop stops at 312 names, and a 313th name reaches 30065.
    while ((folder.size() + 1 + 96 * (many.size() + 1) + 1) <= 30000)
        many << folder + "/" + name;
    EXPECT_FALSE(OpenFilesAnswerTooLong(many));
    many << folder + "/" + name;
    EXPECT_TRUE(OpenFilesAnswerTooLong(many));
}

// A chosen folder loses its trailing slash, except "/", which stays as it is. A cancelled dialog,
// scripted as "", gives "".
TEST(FileListing, BrowseForFolderReturnsTheChoiceWithoutTrailingSlash) {
    testkit::ScriptedDialogs dialogs;
    dialogs.expectChooseFolder("/home/user/Data/").expectChooseFolder("/").expectChooseFolder("");
    EXPECT_EQ(BrowseForFolder("Please select folder:", "/home"), "/home/user/Data");
    EXPECT_EQ(BrowseForFolder("Please select folder:", ""), "/");
    EXPECT_EQ(BrowseForFolder("Please select folder:", ""), "");
}
