#include "inputs/folderwalk.h"
#include "inputs/adding.h"
#include "inputs/filelisting.h"
#include "support/filetree.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tonalith;
using testkit::MakeTree;

namespace {

QStringList relativeTo(const QString& root, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        out << (p.startsWith(root) ? p.mid(root.size()) : p);
    return out;
}

QStringList walk(const QString& root) {
    QStringList folders{root + QLatin1Char('/')};
    GetSubDirectories2016(folders, true);
    return relativeTo(root, folders);
}

// Permission bits do not stop root, so as root the walk is run under an ordinary user's
// file-system identity (this thread only) to meet a folder it may not list.
class AsOrdinaryUser {
public:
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
    EXPECT_EQ(walk(root), (QStringList{"/", "/.hidden/", "/Another/", "/Sub/", "/.hidden/Cache/", "/Another/Inner/",
                                       "/Sub/Deeper/"}));

    // Folders put in by the caller stay at the front, in their order.
    const QString other = testkit::MakeTempFolder();
    MakeTree(other, {"Child/"});
    QStringList folders{root + "/Sub/", other + "/"};
    GetSubDirectories2016(folders, true);
    EXPECT_EQ(folders, (QStringList{root + "/Sub/", other + "/", root + "/Sub/Deeper/", other + "/Child/"}));
}

TEST(FolderWalk, ScanAddsAFoldersOwnFilesBeforeThoseBelowIt) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"z.xlsx", "a.xlsx", "Sub/b.xlsx", "Sub/Deeper/c.xls", "Another/d.XLSX", ".hidden/e.xlsx",
                    "Another/Inner/f.xlsm"});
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
    EXPECT_EQ(entered, (QStringList{root + "/" + shorter + "/", root + "/" + shorter + "/child/"}));

    QStringList notEntered{root + "/" + longer + "/"};
    GetSubDirectories2016(notEntered, true);
    EXPECT_EQ(notEntered, (QStringList{root + "/" + longer + "/"}));
}

TEST(FolderWalk, EndsACycleOfFolderLinks) {
    testkit::ScriptedDialogs dialogs;
    const QString root = testkit::MakeTempFolder();
    MakeTree(root, {"Data/"});
    ASSERT_EQ(::symlink("..", QFile::encodeName(root + "/Data/up").constData()), 0);
    const QStringList folders = walk(root);
    EXPECT_GT(folders.size(), 3);
    EXPECT_LT(folders.size(), 200);
    for (const QString& folder : folders)
        EXPECT_LT((root + folder).size(), 270) << folder.toStdString();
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
    EXPECT_EQ(folders.size(), 1 + 2 * kept.size());
}

TEST(FolderWalk, OddCharacters) {
    struct Case {
        QString name;
        bool odd;
    };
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
    GetSubDirectories2016(folders, true);
    EXPECT_EQ(folders, QStringList{missing});
    EXPECT_TRUE(FolderScanPaths(missing.chopped(1), "*.*").isEmpty());
}
