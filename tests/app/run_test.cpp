#include "app/form1.h"
#include "app/form1runhost.h"
#include "app/listviewitems.h"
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
#include "support/watchingdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <mutex>
#include <set>

using namespace tonalith;
using tonalith::testkit::ScriptedDialogs;

namespace {

void AddItem(Form1& form, const QString& path) { new QTreeWidgetItem(form.ListView1, QStringList{path}); }

QStringList RunFolders() { return QDir(TempFolder()).entryList({QStringLiteral("tonalith-*")}, QDir::Dirs); }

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
    bool busyDuringRun = false, startEnabledDuringRun = false;
    QString startCaptionDuringRun;
    const DefaultRunStages program;
    testkit::StagesWith stages(program);
    stages.onExtract = [&](const QString&, const QString&, const std::function<void(const QString&)>& setBarText) {
        ++extractions;
        setBarText(QStringLiteral("Reading Sheet1"));
        // While the stage works, Start is the run's Stop, and a second run, started all the same,
        // does nothing.
        // Handed to the window's thread as the run's progress is, so it comes after the busy
        // pointer the run has sent.
        RunOnMainThread([&] {
            busyDuringRun = form.isBusy() && form.IsSaving;
            startEnabledDuringRun = form.PushButton1->isEnabled();
            startCaptionDuringRun = form.PushButton1->text();
        });
        QMetaObject::invokeMethod(
            &form,
            [&form] {
                Form1RunHost second(form);
                RunConversion(second);
            },
            Qt::QueuedConnection);
        RunAndWait([] { QThread::msleep(50); });
        return true;
    };
    // The window's state at the moment the run's last message is shown.
    bool savingWhileShown = false;
    int runFoldersWhileShown = 0;
    testkit::WatchingDialogs watcher([&] {
        savingWhileShown = form.IsSaving;
        runFoldersWhileShown = static_cast<int>(RunFolders().size());
    });
    Form1RunHost host(form);
    RunConversion(host, stages);

    EXPECT_EQ(extractions, 1);
    EXPECT_TRUE(busyDuringRun);
    EXPECT_TRUE(startEnabledDuringRun);
    EXPECT_EQ(startCaptionDuringRun, QStringLiteral("Stop Converting"));
    EXPECT_TRUE(form.PushButton1->isEnabled());
    ASSERT_EQ(watcher.messages.size(), 1);
    EXPECT_EQ(watcher.messages[0],
              QStringLiteral("Done.\r\n\r\nNo MP3 file was made for:\r\n") + data + QStringLiteral("/Book.xls"));
    EXPECT_TRUE(savingWhileShown);
    EXPECT_EQ(runFoldersWhileShown, 1);
    EXPECT_TRUE(RunFolders().isEmpty());
    EXPECT_FALSE(form.IsSaving);
    EXPECT_EQ(form.mousePointer(), MousePointer::Default);
    EXPECT_EQ(form.ProgressBar1->realValue(), 0);
    EXPECT_EQ(form.ProgressBar1->caption(), QStringLiteral("Progress Bar"));

    form.ProgressBar1->setRealValue(109);  // the join's cap passes 100 for the last workbook
    EXPECT_EQ(form.ProgressBar1->realValue(), 109);
}

// While a run goes on, the list keeps its order and the voice stays as it was at Start: a
// reorder, a removal, clearing and another voice all do nothing (the buttons are disabled, and
// their handlers, reached all the same, refuse). A workbook dropped meanwhile joins the end of the
// list and of the running plan, and the run makes every MP3 in the voice chosen at Start.
TEST(StartButton, ListAndVoiceStayAsTheRunFoundThemAndAddedWorkbooksJoinTheRun) {
    testkit::ClearSettings();
    Form1 form;
    form.ListView1->setColumnCount(1);
    form.show();
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    const QStringList plan{data + QStringLiteral("/A.csv"), data + QStringLiteral("/B.csv"),
                           data + QStringLiteral("/C.csv")};
    for (const QString& path : plan + QStringList{data + QStringLiteral("/D.csv")})
        WriteBytesFile("Name\r\n" + FileNameOf(path).toUtf8() + "\r\n", path);
    ListViewItems(form.ListView1).AppendAll(plan);
    form.Option2->setChecked(true);
    form.Combo1->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    form.Combo1->setCurrentIndex(0);
    QApplication::processEvents();

    QTreeWidget* list = form.ListView1;
    auto mouse = [list](QEvent::Type type, int row) {
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };
    auto meddle = [&] {
        mouse(QEvent::MouseButtonPress, 0);  // carry A down to the end
        mouse(QEvent::MouseMove, 2);
        mouse(QEvent::MouseButtonRelease, 2);
        list->setCurrentItem(list->topLevelItem(1));
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(list, &del);
        form.removeSelectedWorkbook();
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(data + QStringLiteral("/D.csv")),
                         QUrl::fromLocalFile(data + QStringLiteral("/B.csv"))});
        EXPECT_TRUE(form.acceptsDrop(&dropped));
        form.addDroppedFiles(&dropped);
        form.PushButton2->click();  // clear
        form.clearList();
        form.Combo1->setCurrentIndex(2);
    };

    const DefaultRunStages program;
    testkit::StagesWith stages(program);
    std::mutex mutex;
    std::set<int> voices;
    std::atomic<bool> meddled{false};
    stages.onSpeak = [&](const QString& text, const QString& wav, const SpeechSettings& speech) {
        {
            const std::lock_guard lock(mutex);
            voices.insert(speech.voiceIndex);
        }
        if (!meddled.exchange(true))
            QMetaObject::invokeMethod(&form, meddle, Qt::BlockingQueuedConnection);
        program.speak(text, wav, speech, {});
    };
    ScriptedDialogs dialogs;  // nothing is said but the run's end
    dialogs.expectMessage(QStringLiteral("Done.\r\n\r\nSaved in %1:\r\nA.mp3\r\nB.mp3\r\nC.mp3\r\nD.mp3").arg(data));
    Form1RunHost host(form);
    RunConversion(host, stages);

    EXPECT_TRUE(meddled);
    QStringList listed;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed << list->topLevelItem(i)->text(0);
    EXPECT_EQ(listed, plan + QStringList{data + QStringLiteral("/D.csv")});  // B is listed already
    EXPECT_EQ(form.Combo1->currentIndex(), 0);
    EXPECT_EQ(voices, std::set<int>{0});
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.mp3")}, QDir::Files),
              (QStringList{"A.mp3", "B.mp3", "C.mp3", "D.mp3"}));

    // Once the run is over the window takes changes again.
    form.Combo1->setCurrentIndex(1);
    EXPECT_EQ(form.Combo1->currentIndex(), 1);
    list->setCurrentItem(list->topLevelItem(0));
    form.removeSelectedWorkbook();
    EXPECT_EQ(list->topLevelItemCount(), 3);
}

// The output folder changed while a run goes on neither moves the run's MP3s nor the folder
// that the box at its end opens: both follow the choice made at Start.
TEST(StartButton, OpenFolderGoesWhereThePlanSentTheMp3s) {
    testkit::ClearSettings();
    Form1 form;
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    const QString chosen = testkit::MakeTempFolder(QStringLiteral("chosen"));
    const QString later = testkit::MakeTempFolder(QStringLiteral("later"));
    WriteBytesFile("Month,Sales\r\nJanuary,120\r\n", data + QStringLiteral("/Sales.csv"));
    AddItem(form, data + QStringLiteral("/Sales.csv"));
    form.Option1->click();
    form.Text1->setText(chosen + QLatin1Char('/'));

    const DefaultRunStages program;
    testkit::StagesWith stages(program);
    stages.onExtract = [&](const QString& book, const QString& folder, const std::function<void(const QString&)>& bar) {
        QMetaObject::invokeMethod(
            &form, [&] { form.Text1->setText(later + QLatin1Char('/')); }, Qt::BlockingQueuedConnection);
        return program.extract(book, folder, bar);
    };
    ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Done.\r\n\r\nSaved in %1:\r\nSales.mp3").arg(chosen), MessageAnswer::Yes)
        .expectOpenUrl(chosen);
    Form1RunHost host(form);
    RunConversion(host, stages);
    EXPECT_EQ(form.Text1->text(), later + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral("/Sales.mp3")));
    EXPECT_TRUE(QDir(later).isEmpty());
}

TEST(StartButton, ConvertsAWorkbookWithTheProgramsOwnStages) {
    Form1 form;
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    WriteBytesFile("Month,Sales\r\nJanuary,120\r\n", data + QStringLiteral("/Sales.csv"));
    AddItem(form, data + QStringLiteral("/Sales.csv"));
    form.Option2->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Done.\r\n\r\nSaved in %1:\r\nSales.mp3").arg(data));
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
