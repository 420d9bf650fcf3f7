// Stopping a run from the window: Stop Converting, Escape, and closing the window mid-run. A stop
// keeps the MP3s made before it, leaves no half-made file, and the closing box names the
// workbooks that were not converted.
#include "app/form1.h"
#include "app/form1runhost.h"
#include "app/listviewitems.h"
#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/taskgroup.h"
#include "conversion/conversionrun.h"
#include "support/scripteddialogs.h"
#include "support/stageswith.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace tonalith;
using tonalith::testkit::ScriptedDialogs;

namespace {

// Three one-line workbooks in a folder of their own; their MP3s go beside them.
QStringList ListThreeWorkbooks(Form1& form, const QString& data) {
    QStringList books;
    for (const char* name : {"A", "B", "C"}) {
        const QString path = data + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".csv");
        WriteBytesFile(QByteArray("Name\r\n") + name + "\r\n", path);
        books << path;
    }
    form.ListView1->setColumnCount(1);
    ListViewItems(form.ListView1).AppendAll(books);
    form.Option2->setChecked(true);
    return books;
}

// The program's stages, but the speaking of B's text (the second spoken, one chunk at a time) asks the window to stop
// (through `stop`, on the window's thread) and then hangs as a slow voice would, until the stop ends it.
struct StoppingAtB {
    const DefaultRunStages program;
    testkit::StagesWith stages{program};
    std::atomic<int> spoken{0};
    std::atomic<bool> endedByStop{false};
    QString buttonTextWhileStopping;

    StoppingAtB(Form1& form, std::function<void()> stop) {
        stages.onSpeak = [this, &form, stop](const QString& text, const QString& wav, const SpeechSettings& speech) {
            if (++spoken != 2) {
                program.speak(text, wav, speech, {});
                return;
            }
            QMetaObject::invokeMethod(
                &form,
                [&form, this, stop] {
                    stop();
                    buttonTextWhileStopping = form.PushButton1->text();
                },
                Qt::BlockingQueuedConnection);
            QElapsedTimer waited;
            waited.start();
            while (!StopRequested() && waited.elapsed() < 20000)
                QThread::msleep(10);
            endedByStop = StopRequested();
        };
    }
};

// The closing box after a stop at B: A's MP3, then B and C.
QString StoppedAtB(const QString& data, const QStringList& books) {
    return QStringLiteral("Done.\r\n\r\nSaved in %1:\r\nA.mp3\r\n\r\nThe conversion was stopped. Not converted:\r\n")
               .arg(data) +
           books.mid(1).join(QStringLiteral("\r\n"));
}

QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

}  // namespace

// The button and Escape stop a run alike: the speaking at work ends at once, A's MP3 stays, B
// and C get none and are named, and no part of B is left anywhere. Start reads "Stop Converting"
// during the run and its own caption after it.
TEST(StopConverting, TheButtonAndEscapeStopTheRunAndKeepWhatWasMade) {
    struct Way {
        const char* name;
        std::function<void(Form1&)> stop;
    };
    const Way ways[] = {
        {"button", [](Form1& form) { form.PushButton1->click(); }},
        {"Escape on the list",
         [](Form1& form) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(form.ListView1, &escape);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Form1 form;
        form.show();
        const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
        const QStringList books = ListThreeWorkbooks(form, data);
        QString captionDuringRun;
        StoppingAtB run(form, [&] {
            captionDuringRun = form.PushButton1->text();
            way.stop(form);
        });
        ScriptedDialogs dialogs;
        dialogs.expectMessage(StoppedAtB(data, books));
        Form1RunHost host(form);
        RunConversion(host, run.stages);

        EXPECT_TRUE(run.endedByStop);
        EXPECT_EQ(captionDuringRun, QStringLiteral("Stop Converting"));
        EXPECT_EQ(run.buttonTextWhileStopping, QStringLiteral("Stopping..."));
        EXPECT_EQ(FilesIn(data), (QStringList{"A.csv", "A.mp3", "B.csv", "C.csv"}));
        EXPECT_TRUE(QDir(TempFolder()).entryList({QStringLiteral("tonalith-*")}, QDir::Dirs).isEmpty());
        EXPECT_FALSE(form.IsSaving);
        EXPECT_EQ(form.PushButton1->text(), QStringLiteral("Start Converting To MP3"));
        EXPECT_TRUE(form.PushButton1->isEnabled());
    }
}

// Escape without a run, and Stop pressed twice, do nothing more than they should.
TEST(StopConverting, EscapeWithoutARunDoesNothing) {
    Form1 form;
    ScriptedDialogs dialogs;  // nothing is asked or told
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &escape);
    form.stopConversion();
    EXPECT_EQ(form.PushButton1->text(), QStringLiteral("Start Converting To MP3"));
    EXPECT_TRUE(form.PushButton1->isEnabled());
}

// Closing the window during a run asks first. "No" lets the run go on to its end; "Yes" stops
// it, keeps what was made and ends the program once the run has stopped, without a closing box.
// The program ends, so the run takes place in a child process that shares the data folder.
TEST(StopConverting, ClosingMidRunAsksAndNoLetsTheRunGoOn) {
    Form1 form;
    form.show();
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    ListThreeWorkbooks(form, data);
    const DefaultRunStages program;
    testkit::StagesWith stages(program);
    std::atomic<bool> asked{false};
    stages.onSpeak = [&](const QString& text, const QString& wav, const SpeechSettings& speech) {
        if (!asked.exchange(true))
            QMetaObject::invokeMethod(
                &form, [&form] { form.close(); }, Qt::BlockingQueuedConnection);
        program.speak(text, wav, speech, {});
    };
    ScriptedDialogs dialogs;
    dialogs
        .expectMessage(QStringLiteral("A conversion is running. Stop it and close the window?\r\n\r\n"
                                      "The MP3 files made so far are kept."),
                       MessageAnswer::No)
        .expectMessage(QStringLiteral("Done.\r\n\r\nSaved in %1:\r\nA.mp3\r\nB.mp3\r\nC.mp3").arg(data));
    Form1RunHost host(form);
    RunConversion(host, stages);
    EXPECT_EQ(FilesIn(data), (QStringList{"A.csv", "A.mp3", "B.csv", "B.mp3", "C.csv", "C.mp3"}));
    EXPECT_TRUE(form.isVisible());
}

TEST(StopConverting, ClosingMidRunAfterYesStopsAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test afresh and finds the parent's folder here.
    static const char FolderVariable[] = "TONALITH_TEST_STOP_FOLDER";
    if (!qEnvironmentVariableIsSet(FolderVariable))
        qputenv(FolderVariable, testkit::MakeTempFolder(QStringLiteral("data")).toUtf8());
    const QString data = qEnvironmentVariable(FolderVariable);
    EXPECT_EXIT(
        {
            Form1 form;
            form.show();
            ListThreeWorkbooks(form, data);
            StoppingAtB run(form, [&form] { form.close(); });
            ScriptedDialogs dialogs;
            dialogs.expectMessage(QStringLiteral("A conversion is running. Stop it and close the window?\r\n\r\n"
                                                 "The MP3 files made so far are kept."),
                                  MessageAnswer::Yes);
            Form1RunHost host(form);
            RunConversion(host, run.stages);
            // The window closes once the run has ended, which ends the program.
            if (run.endedByStop && dialogs.pending() == 0 && dialogs.messages().size() == 1)
                QApplication::exec();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FilesIn(data), (QStringList{"A.csv", "A.mp3", "B.csv", "C.csv"}));
}
