#include "app/form1.h"
#include "app/form1runhost.h"
#include "app/qtdialogs.h"
#include "app/textprogressbar.h"
#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/wait.h"
#include "conversion/conversionrun.h"
#include "support/scripteddialogs.h"
#include "support/stageswith.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>

using namespace tonalith;
using tonalith::testkit::ScriptedDialogs;

namespace {

void AddItem(Form1& form, const QString& path) { new QTreeWidgetItem(form.ListView1, QStringList{path}); }

QStringList RunFolders() { return QDir(TempFolder()).entryList({QStringLiteral("tonalith-*")}, QDir::Dirs); }

// Records the window's state at the moment the run's last message is shown.
class DoneWatcher final : public Dialogs {
public:
    explicit DoneWatcher(Form1& form) : m_form(form) { installDialogs(this); }
    ~DoneWatcher() override { installDialogs(nullptr); }
    QStringList messages;
    bool savingWhileShown = false;
    int runFoldersWhileShown = 0;

    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override {
        messages << text;
        savingWhileShown = m_form.IsSaving;
        runFoldersWhileShown = static_cast<int>(RunFolders().size());
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QStringList&, int, bool, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    bool openUrl(const QString&) override { return false; }

private:
    Form1& m_form;
};

}  // namespace

TEST(StartButton, RefusesAnEmptyListOrAMissingFolder) {
    Form1 form;
    {
        ScriptedDialogs dialogs;
        dialogs.expectMessage(QStringLiteral("No files added."));
        form.PushButton1->click();
    }
    EXPECT_FALSE(form.IsSaving);
    AddItem(form, QStringLiteral("/data/a.xls"));
    form.Option1->setChecked(true);
    form.Text1->setText(QStringLiteral("/no such folder"));
    {
        ScriptedDialogs dialogs;
        dialogs.expectMessage(QStringLiteral("Folder does not exist. Please select another folder."));
        form.PushButton1->click();
    }
    EXPECT_FALSE(form.IsSaving);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    EXPECT_EQ(form.ProgressBar1->caption(), QStringLiteral("Progress Bar"));
}

TEST(StartButton, ARunKeepsTheWindowAliveAndStartOnlyOnce) {
    Form1 form;
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    AddItem(form, data + QStringLiteral("/Book.xls"));
    form.Option2->setChecked(true);

    std::atomic<int> extractions{0};
    bool busyDuringRun = false;
    const DefaultRunStages program;
    testkit::StagesWith stages(program);
    stages.onExtract = [&](const QString&, const QString&, const std::function<void(const QString&)>& setBarText) {
        ++extractions;
        setBarText(QStringLiteral("Reading Sheet1"));
        // While the stage works, the window handles a click on Start, which does nothing.
        busyDuringRun = form.isBusy() && form.IsSaving;
        QMetaObject::invokeMethod(form.PushButton1, &QPushButton::click, Qt::QueuedConnection);
        RunAndWait([] { QThread::msleep(50); });
        return true;
    };
    int clicks = 0;
    QObject::connect(form.PushButton1, &QPushButton::clicked, [&] { ++clicks; });
    DoneWatcher watcher(form);
    Form1RunHost host(form);
    RunConversion(host, stages);

    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(extractions, 1);
    EXPECT_TRUE(busyDuringRun);
    ASSERT_EQ(watcher.messages.size(), 1);
    EXPECT_EQ(watcher.messages[0],
              QStringLiteral("Done.\r\n\r\nNo MP3 file was made for:\r\n") + data + QStringLiteral("/Book.xls"));
    EXPECT_TRUE(watcher.savingWhileShown);
    EXPECT_EQ(watcher.runFoldersWhileShown, 1);
    EXPECT_TRUE(RunFolders().isEmpty());
    EXPECT_FALSE(form.IsSaving);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    EXPECT_EQ(form.ProgressBar1->realValue(), 0);
    EXPECT_EQ(form.ProgressBar1->caption(), QStringLiteral("Progress Bar"));

    form.ProgressBar1->setRealValue(109);  // the join's cap passes 100 for the last workbook
    EXPECT_EQ(form.ProgressBar1->realValue(), 109);
}

TEST(StartButton, ConvertsAWorkbookWithTheProgramsOwnStages) {
    Form1 form;
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    WriteBytesFile("Month,Sales\r\nJanuary,120\r\n", data + QStringLiteral("/Sales.csv"));
    AddItem(form, data + QStringLiteral("/Sales.csv"));
    form.Option2->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Done."));
    form.PushButton1->click();
    EXPECT_GT(QFileInfo(data + QStringLiteral("/Sales.mp3")).size(), 0);
    EXPECT_FALSE(form.IsSaving);
    EXPECT_TRUE(RunFolders().isEmpty());
}

// An output folder that exists but takes no new file is told once at Start, like a missing one,
// and nothing runs.
TEST(StartButton, RefusesAnOutputFolderThatCannotBeWritten) {
    const QString closed = testkit::MakeTempFolder(QStringLiteral("closed"));
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner);
    // The super-user writes past a folder's mode; no one makes files in /proc/sys.
    const QString folder = ::geteuid() == 0 ? QStringLiteral("/proc/sys") : closed;
    Form1 form;
    AddItem(form, testkit::MakeTempFolder(QStringLiteral("data")) + QStringLiteral("/a.csv"));
    AddItem(form, testkit::MakeTempFolder(QStringLiteral("data")) + QStringLiteral("/b.csv"));
    form.Option1->setChecked(true);
    form.Text1->setText(folder);
    {
        ScriptedDialogs dialogs;
        dialogs.expectMessage();
        form.PushButton1->click();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Folder cannot be written (")))
            << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral("). Please select another folder.")));
    }
    EXPECT_FALSE(form.IsSaving);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    EXPECT_TRUE(RunFolders().isEmpty());
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// However many workbooks failed, the "Done." box fits on the screen with its OK button; its
// first lines are those of the whole list.
TEST(StartButton, DoneListFitsTheScreen) {
    QStringList failed;
    for (int i = 1; i <= 80; ++i)
        failed << QStringLiteral("/home/user/Reports/2024/Quarterly report %1.xlsx").arg(i);
    const QString text = DoneMessage(failed);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.mid(0, 5), (QStringList{"Done.", "", "No MP3 file was made for:", failed[0], failed[1]}));
    EXPECT_EQ(lines.last(), QStringLiteral("... and 65 more."));

    Form1 form;
    form.show();
    QtDialogs real(&form);
    installDialogs(&real);
    QRect shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->frameGeometry();
            box->accept();
        }
    });
    tell(text);
    installDialogs(nullptr);
    const QRect screen = form.screen()->availableGeometry();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.height(), screen.height());
    EXPECT_LE(shown.width(), screen.width());
}
