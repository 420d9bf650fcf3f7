/*
 * Checks Form1's output-location controls, the box shown after a run, and opening a folder with
 * the desktop. A local FolderBrowser stands in for the installed dialogs and answers only the
 * folder chooser, while other tests queue answers on ScriptedDialogs. Settings are cleared and a
 * new form is built for each case, so stored values cannot carry from one row to the next. The
 * ClosingText cases pin the exact text, including its "\r\n" breaks.
 */
#include "app/form1.h"
#include "app/form1runhost.h"
#include "app/qtdialogs.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/settings.h"
#include "conversion/runreport.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {

// Answers the folder browser and records how it was asked; any other dialog fails the test.
class FolderBrowser final : public Dialogs {
public:
    // Installs itself as the dialogs for its lifetime; the destructor removes it again so that no
    // later call reaches a destroyed object.
    explicit FolderBrowser(QString answer) : m_answer(std::move(answer)) { installDialogs(this); }
    ~FolderBrowser() override { installDialogs(nullptr); }
    // Arguments of the last chooseFolder call, and how many calls there were.
    QString prompt, startFolder;
    int browsed = 0;

    QString chooseFolder(const QString& p, const QString& start) override {
        ++browsed;
        prompt = p;
        startFolder = start;
        return m_answer;
    }
    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override {
        ADD_FAILURE() << "unexpected message: " << text.toStdString();
        return MessageAnswer::Ok;
    }
    // The remaining dialogs give fixed empty or negative answers.
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QStringList&, int, bool, const QString&) override { return {}; }
    bool openUrl(const QString&) override { return false; }

private:
    QString m_answer;
};

}  // namespace

TEST(OutputLocation, OptionsAreStoredAndEnableTheFolderControls) {
    testkit::ClearSettings();
    Form1 form;
    // Choosing Option2 stores both options as the strings "True"/"False" and disables the folder
    // text and its browse button.
    form.Option2->click();
    EXPECT_EQ(GetSetting(QStringLiteral("Option1")), QStringLiteral("False"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option2")), QStringLiteral("True"));
    EXPECT_FALSE(form.Text1->isEnabled());
    EXPECT_FALSE(form.PushButton7->isEnabled());
    form.Option1->click();
    EXPECT_EQ(GetSetting(QStringLiteral("Option1")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option2")), QStringLiteral("False"));
    EXPECT_TRUE(form.Text1->isEnabled());
    EXPECT_TRUE(form.PushButton7->isEnabled());

    // Each change of the text is stored at once, including every partly typed value.
    for (const QString& typed : {QStringLiteral("/"), QStringLiteral("/o"), QStringLiteral("/out")}) {
        form.Text1->setText(typed);
        EXPECT_EQ(GetSetting(QStringLiteral("Text1")), typed);
    }
}

TEST(OutputLocation, BrowsingForTheFolder) {
    struct Case {
        const char* name;
        const char* answer;
        const char* text;
        const char* dot;
    };
    const QString before = testkit::MakeTempFolder(QStringLiteral("before")) + QLatin1Char('/');
    // answer is the chooser's reply, text is the expected field (nullptr keeps before), and dot is
    // the expected LastFolderDot, with "(none)" meaning nothing was stored.
    const Case cases[] = {
        {"a folder gains its trailing slash", "/data/out", "/data/out/", "/data/out"},
        {"the root stays single", "/", "/", "/"},
        {"cancelled: nothing changes", "", nullptr, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::ClearSettings();
        // A last scanned folder is set so that the test can show the chooser ignores it and
        // browsing leaves it unchanged.
        SaveSetting(QStringLiteral("LastFolder"), QStringLiteral("/home/me/Workbooks"));
        Form1 form;
        form.Text1->setText(before);
        FolderBrowser browser{QString::fromUtf8(c.answer)};
        form.PushButton7->click();
        EXPECT_EQ(browser.browsed, 1);
        EXPECT_EQ(browser.prompt, QStringLiteral("Please select folder:"));
        // The chooser starts at the current output folder, not at the last folder scanned.
        EXPECT_EQ(browser.startFolder, before);
        const QString text = c.text ? QString::fromUtf8(c.text) : before;
        EXPECT_EQ(form.Text1->text(), text);
        EXPECT_EQ(GetSetting(QStringLiteral("Text1")), text);
        EXPECT_EQ(GetSetting(QStringLiteral("LastFolderDot"), QStringLiteral("(none)")), QString::fromUtf8(c.dot));
        EXPECT_EQ(GetSetting(QStringLiteral("LastFolder")), QStringLiteral("/home/me/Workbooks"));
    }
}

TEST(OutputLocation, ChooserStartsAtTheOutputFolderWithHomeForTilde) {
    const QString home = QDir::homePath();
    // Makes sure ~/Audio exists, so the first case has a real folder to start at.
    QDir(home).mkpath(QStringLiteral("Audio"));
    struct Case {
        const char* text;
        QString start;
    };
    const Case cases[] = {
        {"~/Audio/", home + QStringLiteral("/Audio/")},
        {"~", home},
        {"/no/such/folder/", home},  // nothing to start at: the home folder
        {"~other/", home},           // another user's home is not guessed at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testkit::ClearSettings();
        Form1 form;
        form.Text1->setText(QString::fromUtf8(c.text));
        FolderBrowser browser{QString()};
        form.PushButton7->click();
        EXPECT_EQ(browser.startFolder, c.start);
    }
}

// The box after a run opens the folder the run's plan sent the MP3s to: the output folder as
// chosen at Start ("~" being home), or beside the workbooks the first MP3's folder, or the first
// workbook's when none was made.
TEST(OutputLocation, DoneOffersToOpenTheFolderOfTheResults) {
    const QString home = QDir::homePath();
    struct Case {
        const char* name;
        bool toFolder;
        const char* text;
        const char* firstMp3;
        QString opened;
    };
    const Case cases[] = {
        {"the output folder, with ~ as home", true, "~/Audio/", "/elsewhere/Book.mp3", home + QStringLiteral("/Audio")},
        {"beside the workbooks: the first MP3's folder", false, "/out/", "/data/books/Book.mp3",
         QStringLiteral("/data/books")},
        {"beside the workbooks, nothing made: the first workbook's folder", false, "/out/", "",
         QStringLiteral("/data/first")},
        {"the root", true, "/", "", QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::ClearSettings();
        Form1 form;
        (c.toFolder ? form.Option1 : form.Option2)->click();
        form.Text1->setText(QString::fromUtf8(c.text));
        RunReport report;
        // The choice is read after the clicks and text above, as Start would read it.
        report.output = Form1RunHost(form).outputChoice();  // as the plan takes it at Start
        WorkbookReport first, second;
        first.workbookPath = QStringLiteral("/data/first/One.xlsx");
        // Only the second workbook can have an MP3, so in the second case its folder /data/books
        // is opened. With no MP3 the first workbook's folder /data/first is used.
        second.workbookPath = QStringLiteral("/data/books/Book.xlsx");
        second.mp3Path = QString::fromUtf8(c.firstMp3);
        report.workbooks = {first, second};
        {
            testkit::ScriptedDialogs dialogs;
            // The box is answered Yes, and the folder must then be opened at exactly c.opened,
            // without a trailing slash.
            dialogs.expectMessage(ClosingText(report), MessageAnswer::Yes).expectOpenUrl(c.opened);
            form.ShowRunReport(report);
            // Two records, the box and the open request; the box offered the action Open Folder.
            ASSERT_EQ(dialogs.records().size(), 2);
            EXPECT_EQ(dialogs.records().first().action, QStringLiteral("Open Folder"));
        }
    }

    // Closed with OK: nothing opens. Where nothing can open the folder, its path is told.
    testkit::ClearSettings();
    Form1 form;
    RunReport report;
    // With no workbooks the box reads just "Done.", and an OK answer opens nothing.
    report.output = OutputChoice{true, false, QStringLiteral("/out/")};
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Done."), MessageAnswer::Ok);
    form.ShowRunReport(report);
    // The opener is scripted to fail here, after which the CannotOpenMessage for /out must follow.
    dialogs.expectMessage(QStringLiteral("Done."), MessageAnswer::Yes)
        .expectOpenUrl(QStringLiteral("/out"), false)
        .expectMessage(CannotOpenMessage(QStringLiteral("/out")));
    form.ShowRunReport(report);
}

// The closing box names where the MP3s went: each by name in one folder, by full path beside
// their workbooks, and counted past a handful. The lists of what went wrong follow.
TEST(RunReport, ClosingTextNamesTheFolderAndTheMp3s) {
    // Each made MP3 gets a workbook named after it under /data, and each failed path gets a
    // workbook with no MP3.
    auto report = [](const QStringList& made, const QStringList& failed = {}) {
        RunReport r;
        for (const QString& mp3 : made) {
            WorkbookReport book;
            book.workbookPath = QStringLiteral("/data/") + QFileInfo(mp3).completeBaseName() + QStringLiteral(".xlsx");
            book.mp3Path = mp3;
            r.workbooks.push_back(book);
        }
        for (const QString& path : failed) {
            WorkbookReport book;
            book.workbookPath = path;
            r.workbooks.push_back(book);
        }
        return r;
    };
    // Six MP3s in /out, and six more each in its own folder under /data.
    QStringList six, sixApart;
    for (int i = 1; i <= 6; ++i) {
        six << QStringLiteral("/out/Book %1.mp3").arg(i);
        sixApart << QStringLiteral("/data/%1/Book.mp3").arg(i);
    }
    const struct {
        RunReport report;
        QString text;
    } cases[] = {
        {report({}, {"/data/Bad.xlsx"}), "Done.\r\n\r\nNo MP3 file was made for:\r\n/data/Bad.xlsx"},
        {report({"/out/A.mp3", "/out/B.mp3"}), "Done.\r\n\r\nSaved in /out:\r\nA.mp3\r\nB.mp3"},
        {report({"/A.mp3"}), "Done.\r\n\r\nSaved in /:\r\nA.mp3"},
        {report({"/data/a/A.mp3", "/data/b/B.mp3"}, {"/data/Bad.xlsx"}),
         "Done.\r\n\r\nSaved:\r\n/data/a/A.mp3\r\n/data/b/B.mp3\r\n\r\nNo MP3 file was made for:\r\n/data/Bad.xlsx"},
        {report(six), "Done.\r\n\r\n6 MP3 files were saved in /out"},
        {report(sixApart), "Done.\r\n\r\n6 MP3 files were saved beside their workbooks."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClosingText(c.report), c.text);
}

// Opening a folder says whether the desktop found something to open it with: xdg-open's exit
// status, not only whether it started.
TEST(OpenFolder, TrustsTheOpenersAnswer) {
    const QString bin = testkit::MakeTempFolder(QStringLiteral("bin"));
    const QByteArray path = qgetenv("PATH");
    const QString opener = bin + QStringLiteral("/xdg-open");
    const struct {
        const char* script;  // empty: no opener at all
        bool opened;
    } cases[] = {{"#!/bin/sh\nexit 0\n", true}, {"#!/bin/sh\nexit 3\n", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Removes the script left by the previous case.
        QFile::remove(opener);
        if (*c.script) {
            WriteBytesFile(c.script, opener);
            // The owner may execute the script so that it can run as xdg-open.
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.toUtf8());  // nothing else called xdg-open is found
        EXPECT_EQ(OpenWithDesktop(QUrl::fromLocalFile(bin)), c.opened);
        // The original PATH is restored after each case.
        qputenv("PATH", path);
    }
}
