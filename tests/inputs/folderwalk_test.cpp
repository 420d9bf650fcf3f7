/*
 * Tests for the breadth-first folder walk (GetSubDirectories2016) and the file scans built on it.
 * They cover the walk's order, the folders it passes over (ones it may not list, paths of 260
 * characters or more, names with odd characters, folders already reached through a link), each
 * folder's natural file order, workbook recognition by name and by XML content, stopping a scan
 * part way, and names that are not UTF-8. The helper walk seeds the list with the root, and
 * relativeTo cuts the root off the results so the expected lists stay short. Most tests hold a
 * ScriptedDialogs with nothing queued, so any message box the code shows makes them fail.
 */
#include "inputs/folderwalk.h"
#include "common/paths.h"
#include "inputs/adding.h"
#include "inputs/filelisting.h"
#include "inputs/folderentries.h"
#include "inputs/workbookkinds.h"
#include "support/filetree.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace tonalith;
using testkit::MakeTree;

namespace {

// Paths under root lose the root prefix, so "/tmp/x/Sub/" with root "/tmp/x" becomes "/Sub/".
// Paths outside root are kept whole.
QStringList relativeTo(const QString& root, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        out << (p.startsWith(root) ? p.mid(root.size()) : p);
    return out;
}

// Entries in the walk's list end in "/", so the root goes in with one. It then comes back first,
// as "/".
QStringList walk(const QString& root) {
    QStringList folders{root + QLatin1Char('/')};
    GetSubDirectories2016(folders, true);
    return relativeTo(root, folders);
}

// Permission bits do not stop root, so as root the walk is run under an ordinary user's
// file-system identity (this thread only) to meet a folder it may not list.
class AsOrdinaryUser {
public:
    // The file-system identity is switched only when running as root, and the destructor gives
    // root's back. The scope in the locked-folder test ends before chmod opens Locked again, so
    // the folder can still be removed afterwards.
    AsOrdinaryUser() {
        if (::geteuid() == 0)
            ::setfsuid(65534);
    }
    ~AsOrdinaryUser() {
        if (::geteuid() == 0)
            ::setfsuid(0);
    }
};

}  // namespace

TEST(FolderWalk, ListsFoldersLevelByLevelAfterTheCallersOwn) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"Sub/Deeper/", "Another/Inner/", ".hidden/Cache/", "Sub/file.xlsx"});
    // Breadth-first: all three first-level folders come before any second-level one. Hidden
    // folders are walked as well.
    EXPECT_EQ(walk(root), (QStringList{"/", "/.hidden/", "/Another/", "/Sub/", "/.hidden/Cache/", "/Another/Inner/",
                                       "/Sub/Deeper/"}));

    // Folders put in by the caller stay at the front, in their order.
    const QString other = testkit::MakeTempFolder();
    MakeTree(other, {"Child/"});
    // Folders the caller put in stay first. New folders are appended after all of them, level by
    // level, so Sub/Deeper comes before other/Child.
    QStringList folders{root + "/Sub/", other + "/"};
    GetSubDirectories2016(folders, true);
    EXPECT_EQ(folders, (QStringList{root + "/Sub/", other + "/", root + "/Sub/Deeper/", other + "/Child/"}));
}

TEST(FolderWalk, ScanAddsAFoldersOwnFilesBeforeThoseBelowIt) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"z.xlsx", "a.xlsx", "Sub/b.xlsx", "Sub/Deeper/c.xls", "Another/d.XLSX", ".hidden/e.xlsx",
                    "Another/Inner/f.xlsm"});
    // Files follow the walk's order: the root's a and z first, then the first-level folders, then
    // the second-level ones. A file inside a hidden folder is kept, because only hidden file names
    // are dropped.
    EXPECT_EQ(relativeTo(root, FolderScanPaths(root, "*.xl*")),
              (QStringList{"/a.xlsx", "/z.xlsx", "/.hidden/e.xlsx", "/Another/d.XLSX", "/Sub/b.xlsx",
                           "/Another/Inner/f.xlsm", "/Sub/Deeper/c.xls"}));
}

TEST(FolderWalk, LeavesOutAFolderItMayNotListAndGoesOnSilently) {
    testkit::ScriptedDialogs dialogs;  // any message would fail the test
    QTemporaryDir base(QDir::tempPath() + "/tonalith-walk-XXXXXX");
    ASSERT_TRUE(base.isValid());
    const QString root = base.path();
    MakeTree(root, {"top.xlsx", "Open/a.xlsx", "Open/Below/b.xlsx", "Locked/secret.xlsx", "Locked/Inside/"});
    // The open folders are made listable by everyone, so the walk still reads them under the
    // ordinary identity.
    for (const QString& folder : {root, root + "/Open", root + "/Open/Below"})
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(root + "/Locked").constData(), 0);

    QStringList folders, files;
    {
        AsOrdinaryUser user;
        folders = walk(root);
        files = relativeTo(root, FolderScanPaths(root, "*.*"));
    }
    ::chmod(QFile::encodeName(root + "/Locked").constData(), 0755);
    // Locked is left out of the list together with everything below it, and nothing is reported.
    EXPECT_EQ(folders, (QStringList{"/", "/Open/", "/Open/Below/"}));
    EXPECT_EQ(files, (QStringList{"/top.xlsx", "/Open/a.xlsx", "/Open/Below/b.xlsx"}));
}

TEST(FolderWalk, DoesNotEnterAFolderWhosePathReaches260Characters) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    // Names that make root + "/" + name + "/" exactly 259 and 260 characters long.
    const QString shorter = QString(259 - root.size() - 2, QLatin1Char('s'));
    const QString longer = QString(260 - root.size() - 2, QLatin1Char('l'));
    MakeTree(root, {shorter + "/child/", longer + "/child/"});
    ASSERT_EQ((root + "/" + shorter + "/").size(), 259);

    QStringList entered{root + "/" + shorter + "/"};
    GetSubDirectories2016(entered, true);
    // The 259-character folder is entered, so its child is listed. The 260-character one stays in
    // the list but nothing below it is added.
    EXPECT_EQ(entered, (QStringList{root + "/" + shorter + "/", root + "/" + shorter + "/child/"}));

    QStringList notEntered{root + "/" + longer + "/"};
    GetSubDirectories2016(notEntered, true);
    EXPECT_EQ(notEntered, (QStringList{root + "/" + longer + "/"}));
}

TEST(FolderWalk, WalksEachFolderOnceWhateverLinksLeadToIt) {
    testkit::ScriptedDialogs dialogs;
    const QString outside = testkit::MakeTempFolder("outside");
    MakeTree(outside, {"o.csv"});
    struct Link {
        const char* at;
        QString target;
    };
    struct Case {
        const char* layout;
        QStringList tree;
        std::vector<Link> links;
        QStringList folders;
        QStringList files;
    };
    // Each case lists the folders and files expected once links are in place. A folder reached by
    // several paths appears once. A real folder is preferred over a link to it, and between two
    // links the first one in name order is kept.
    const Case cases[] = {
        {"a link to the folder itself", {"a.csv"}, {{"self", "."}}, {"/"}, {"/a.csv"}},
        // Two ways back up: each level would double the paths without end.
        {"two links back to the parent",
         {"a/x.csv", "b/y.csv"},
         {{"a/up", ".."}, {"b/up", ".."}},
         {"/", "/a/", "/b/"},
         {"/a/x.csv", "/b/y.csv"}},
        // "alias" sorts first, yet the real folder is the one that is walked.
        {"a link to a sibling", {"zeta/z.csv"}, {{"alias", "zeta"}}, {"/", "/zeta/"}, {"/zeta/z.csv"}},
        {"a deeper link to a folder met before",
         {"one/two/t.csv"},
         {{"one/two/again", "../../one"}},
         {"/", "/one/", "/one/two/"},
         {"/one/two/t.csv"}},
        {"two links to one folder elsewhere",
         {},
         {{"first", outside}, {"second", outside}},
         {"/", "/first/"},
         {"/first/o.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString root = testkit::MakeTempFolder();
        MakeTree(root, c.tree);
        for (const Link& link : c.links)
            ASSERT_EQ(::symlink(NativePath(link.target).constData(), NativePath(root + "/" + link.at).constData()), 0);
        EXPECT_EQ(walk(root), c.folders);
        EXPECT_EQ(relativeTo(root, FolderScanPaths(root, "*.*")), c.files);
    }
}

TEST(FolderWalk, AScanEndsWhenAskedToStop) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"a.csv", "One/b.csv", "Two/c.csv", "Two/Three/d.csv", "Two/Three/Four/e.csv"});
    const QStringList whole = FolderScanPaths(root, "*.*");
    ASSERT_EQ(whole.size(), 5);
    for (int answers = 0; answers < 12; ++answers) {
        int asked = 0;
        // The stop callback answers "go on" for the first `answers` questions and "stop" after
        // that. With 0 answers the first question stops the scan, so nothing is listed.
        const QStringList part = FolderScanPaths(root, "*.*", [&] { return ++asked > answers; });
        SCOPED_TRACE(answers);
        // Whatever a stopped scan returns must be a leading part of the full result, never a
        // different mix of files.
        EXPECT_EQ(part, whole.mid(0, part.size())) << "what a stopped scan gives is a start of the whole";
        if (answers == 0) {
            EXPECT_TRUE(part.isEmpty());
        }
    }
}

TEST(FolderWalk, NamesThatAreNotUtf8AreListedAndReachable) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    const QByteArray base = NativePath(root);
    // Latin-1 names: "café.csv" and the folder "Données" holding "Résumé.xlsx".
    ASSERT_EQ(::mkdir((base + "/Donn\xe9"
                              "es")
                          .constData(),
                      0755),
              0);
    for (const QByteArray& name : {QByteArray("/caf\xe9.csv"), QByteArray("/Donn\xe9"
                                                                          "es/R\xe9sum\xe9.xlsx")}) {
        const int fd = ::open((base + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QStringList paths = FolderScanPaths(root, "*.*");
    ASSERT_EQ(paths.size(), 2);
    // Turning each returned path back into bytes gives exactly the bytes on disk, so the paths can
    // be used to reach the files.
    EXPECT_EQ(NativePath(paths[0]), base + "/caf\xe9.csv");
    EXPECT_EQ(NativePath(paths[1]), base +
                                        "/Donn\xe9"
                                        "es/R\xe9sum\xe9.xlsx");
    for (const QString& path : paths)
        EXPECT_TRUE(IsOpenableFile(path));
    // The workbook scan finds the same two files, in the same order.
    EXPECT_EQ(FolderWorkbookPaths(root), paths);
    // Qt's own removal of the test folder cannot name these.
    for (const QString& path : paths)
        ::unlink(NativePath(path).constData());
    ::rmdir((base + "/Donn\xe9"
                    "es")
                .constData());
}

TEST(FolderWalk, EachFoldersFilesComeInNaturalOrder) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"f10.csv", "f2.csv", "f1.csv", "F3.csv", "Sub/b.csv", "Sub/a.csv", "Week 10/", "Week 9/"});
    // Numbers inside names compare by value and letter case is ignored, so f2 comes before F3 and
    // F3 before f10. Folder order follows the same rule: Week 9 before Week 10.
    EXPECT_EQ(relativeTo(root, FolderScanPaths(root, "*.*")),
              (QStringList{"/f1.csv", "/f2.csv", "/F3.csv", "/f10.csv", "/Sub/a.csv", "/Sub/b.csv"}));
    EXPECT_EQ(walk(root), (QStringList{"/", "/Sub/", "/Week 9/", "/Week 10/"}));
}

TEST(FolderWalk, NaturalNameOrder) {
    // Each list is in order: every name comes before each one after it.
    const QStringList orders[] = {
        {"f1", "f2", "f10", "f100"},
        {"a", "B", "c"},
        {"A", "a"},  // equal but for letter case: capital first, as a plain comparison has it
        {"f01", "f1", "f2"},
        {"Report 2023-9", "Report 2023-10", "Report 2024-1"},
        {"x9y", "x10", "x10a", "x10b"},
        {"1", "a"},
        {"v1.9", "v1.10", "v2"},
        {"file", "file1", "file1a"},
        {"99999999999999999999998", "99999999999999999999999", "100000000000000000000000"},
    };
    for (const QStringList& order : orders) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            for (qsizetype j = 0; j < order.size(); ++j) {
                // NaturalNameOrder acts as a strict less-than. For i < j it must be true, and for
                // i == j or i > j it must be false, so each pair is checked in both directions.
                // The last list holds numbers too large for 64 bits.
                EXPECT_EQ(NaturalNameOrder(order[i], order[j]), i < j)
                    << order[i].toStdString() << " and " << order[j].toStdString();
            }
        }
    }
}

TEST(FolderWalk, WorkbooksByTheirKind) {
    struct Case {
        const char* name;
        bool workbook;
    };
    // The extension decides, whatever its letter case, and only the last extension counts
    // ("archive.xlsx.zip" fails). Names starting with "~" and names with nothing before the
    // extension are rejected.
    const Case cases[] = {
        {"Budget.xlsx", true},       {"Budget.XLSX", true},      {"old.xls", true},    {"plan.ods", true},
        {"tpl.xltm", true},          {"tpl.ots", true},          {"prices.csv", true}, {"tabs.tsv", true},
        {"notes.txt", true},         {"Budget.mp3", false},      {"photo.png", false}, {"report.pdf", false},
        {"~$Budget.xlsx", false},    {"~temp.csv", false},       {"xlsx", false},      {".xlsx", false},
        {"archive.xlsx.zip", false}, {"Budget.xlsx.mp3", false}, {"Big.xlsb", true},   {"Export.xml", true},
        {"flat.fods", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWorkbookName(QString::fromUtf8(c.name)), c.workbook) << c.name;

    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"Book.xlsx", "Book.mp3", "cover.jpg", "~$Book.xlsx", "Sub/data.csv", "Sub/readme.pdf"});
    // The workbook scan applies the same rule throughout the tree: the mp3, the jpg, the pdf and
    // the "~$" file are dropped.
    EXPECT_EQ(relativeTo(root, FolderWorkbookPaths(root)), (QStringList{"/Book.xlsx", "/Sub/data.csv"}));
}

TEST(FolderWalk, AnXmlFileThatHoldsNoWorkbookIsPassedOverWithoutAWord) {
    // The content decides, as it does for the engine: notes and settings are passed over, the
    // two XML workbook kinds and text that only has an .xml name are kept for the engine.
    const std::pair<const char*, const char*> files[] = {
        {"notes.xml", "<config><a/></config>"},
        {"Settings.XML", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- saved -->\n<options/>"},
        {"export.xml",
         "<?xml version=\"1.0\"?><?mso-application progid=\"Excel.Sheet\"?>"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>"},
        {"flat.xml",
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"/>"},
        {"prices.xml", "Name,Price\nApples,3\n"},
        {"empty.xml", ""},
        {"Book.xlsx", "<config/>"},  // named as another kind: the engine tells what it holds
    };
    testkit::ScriptedDialogs dialogs;  // no message box expected
    const QString root = testkit::MakeTempFolder();
    QDir().mkpath(root + "/Sub");
    for (const auto& [name, content] : files)
        testkit::WriteFileBytes(root + "/Sub/" + QString::fromUtf8(name), content);
    // notes.xml and Settings.XML are dropped; the BOM and the comment before the root element do
    // not make a workbook. Empty and CSV-like .xml files stay, and Book.xlsx stays because its
    // content is not checked.
    const QStringList kept{"/Sub/Book.xlsx", "/Sub/empty.xml", "/Sub/export.xml", "/Sub/flat.xml", "/Sub/prices.xml"};
    EXPECT_EQ(relativeTo(root, FolderWorkbookPaths(root)), kept);
    EXPECT_EQ(relativeTo(root, FolderScanPaths(root, "*.*")), kept);
    // With "*.xml" the pattern already excludes Book.xlsx, so the kept list loses its first entry.
    EXPECT_EQ(relativeTo(root, FolderScanPaths(root, "*.xml")), kept.mid(1));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(FolderWalk, SkipsOnlySubfoldersWithControlCodesOrQuestionMarks) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    const QStringList kept{QStringLiteral("Отчёты"), QStringLiteral("Έγγραφα"), QStringLiteral("資料"),
                           QStringLiteral("Café Ñandú")};
    const QStringList odd{QStringLiteral("tab\there"), QStringLiteral("del\x7f"), QStringLiteral("c1\u0085"),
                          QStringLiteral("what?")};
    for (const QString& name : kept + odd)
        MakeTree(root, {name + "/inner/"});
    const QStringList folders = walk(root);
    for (const QString& name : kept) {
        EXPECT_TRUE(folders.contains("/" + name + "/")) << name.toStdString();
        EXPECT_TRUE(folders.contains("/" + name + "/inner/")) << name.toStdString();
    }
    for (const QString& name : odd)
        EXPECT_FALSE(folders.contains("/" + name + "/")) << name.toStdString();
    // 1 + 2·4 = 9: the root, plus each kept folder and its inner folder. No odd folder and nothing
    // below one gets in.
    EXPECT_EQ(folders.size(), 1 + 2 * kept.size());
}

TEST(FolderWalk, OddCharacters) {
    struct Case {
        QString name;
        bool odd;
    };
    // Odd characters are C0 controls such as tab and newline, DEL, C1 controls from U+0080 to
    // U+009F, and "?". Non-breaking space, letters from other scripts and the empty name are not
    // odd.
    const Case cases[] = {
        {"Budget 2024", false},
        {QStringLiteral("Отчёты"), false},
        {QStringLiteral("資料"), false},
        {QStringLiteral("naïve"), false},
        {QStringLiteral("\u00a0nbsp"), false},
        {"", false},
        {"a\tb", true},
        {"new\nline", true},
        {QStringLiteral("\x7f"), true},
        {QStringLiteral("\u0080"), true},
        {QStringLiteral("\u009f"), true},
        {"why?", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasOddCharacters(c.name), c.odd) << c.name.toStdString();
}

TEST(FolderWalk, AFolderThatIsGoneIsLeftAsItIs) {
    testkit::ScriptedDialogs dialogs;
    const QString missing = testkit::MakeTempFolder() + "/gone/";
    QStringList folders{missing};
    // A folder that is gone adds nothing to the list and raises no message.
    GetSubDirectories2016(folders, true);
    EXPECT_EQ(folders, QStringList{missing});
    // FolderScanPaths takes the folder without its trailing slash, which is why one character is
    // cut off.
    EXPECT_TRUE(FolderScanPaths(missing.chopped(1), "*.*").isEmpty());
}
