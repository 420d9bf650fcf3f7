// The run's plan, its report and the words both the window and the command line make of it,
// the speech worker's watchdog, the share of text done, and the encoder's limits.
#include "conversion/runreport.h"
#include "common/paths.h"
#include "common/process.h"
#include "conversion/conversionrun.h"
#include "conversion/encoder.h"
#include "conversion/runshare.h"
#include "runkit.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"
#include "voice/speechworker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

QString Workbook(const QString& folder, const QString& name, int lines = 3) {
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "Row " + QByteArray::number(i) + "\tvalue\n";
    const QString path = folder + QLatin1Char('/') + name;
    WriteBytesFile(text, path);
    return path;
}

// A driver that keeps the report rather than showing it.
class ReportingHost final : public FakeHost {
public:
    void runFinished(const RunReport& finished) override { report = finished; }
    RunReport report;
};

QString Script(const QString& folder, const QString& name, const QByteArray& body) {
    const QString path = folder + QLatin1Char('/') + name;
    WriteBytesFile("#!/bin/sh\n" + body, path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

bool ProcessAlive(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

}  // namespace

// The same file listed twice, by two paths, is converted once and said once.
TEST(RunPlan, AWorkbookListedTwiceIsConvertedOnce) {
    const QString data = MakeTempFolder(QStringLiteral("plan"));
    const QString a = Workbook(data, QStringLiteral("A.csv"));
    const QString b = Workbook(data, QStringLiteral("B.csv"));
    const QString aAgain = data + QStringLiteral("/./A.csv");
    QStringList repeated;
    EXPECT_EQ(DistinctWorkbooks({a, b, aAgain, a}, &repeated), QStringList({a, b}));
    EXPECT_EQ(repeated, QStringList{a});

    const StandInStages stages;
    ReportingHost host;
    host.items = {a, aAgain, b};
    RunConversion(host, stages);
    ASSERT_EQ(host.report.workbooks.size(), 2u);
    EXPECT_TRUE(host.report.workbooks[0].listedTwice);
    EXPECT_EQ(host.made.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/A (2).mp3")));
    EXPECT_TRUE(DoneMessage(host.report).contains(ConvertedOnce));
}

// The closing message and the command line's lines are made from the report by the same words.
TEST(RunReport, ClosingMessageListsWhatTheReportSays) {
    RunReport report;
    WorkbookReport partly;
    partly.workbookPath = QStringLiteral("/d/Book.xlsx");
    partly.mp3Path = QStringLiteral("/o/Book (2).mp3");
    partly.numberedName = true;
    partly.unreadableSheets.push_back({QStringLiteral("Totals"), QStringLiteral("the file is damaged")});
    WorkbookReport failed;
    failed.workbookPath = QStringLiteral("/d/Hung.csv");
    failed.failures.push_back({FailureKind::VoiceStoppedAnswering, {}});
    report.workbooks = {partly, failed};

    EXPECT_TRUE(partly.partlyConverted());
    EXPECT_EQ(FailureText(failed.failures[0]), VoiceStoppedAnswering);
    EXPECT_EQ(DoneMessage(report),
              DoneMessage({failed.workbookPath}, {}, {partly.mp3Path}) +
                  QStringLiteral("\r\n\r\nConverted without the sheets that could not be read:\r\n/o/Book (2).mp3: ") +
                  SheetProblemText(partly.unreadableSheets[0]));
    EXPECT_EQ(SheetProblemText(partly.unreadableSheets[0]),
              QStringLiteral("sheet \"Totals\" could not be read: the file is damaged"));
}

// A sheet that cannot be read costs that sheet alone: the MP3 holds the others and the report
// names the sheet and why.
TEST(RunReport, ReadableSheetsAreKept) {
    const QString data = MakeTempFolder(QStringLiteral("sheets"));
    const QString book = Workbook(data, QStringLiteral("Three.csv"));
    const StandInStages standIn;
    StagesWith stages(standIn);
    stages.onExtract = [&](const QString& path, const QString& folder, const auto& setText) {
        Extraction read = standIn.extract(path, folder, setText);
        read.unreadableSheets.push_back({QStringLiteral("Third"), QStringLiteral("a broken cell reference")});
        return read;
    };
    ReportingHost host;
    host.items = {book};
    RunConversion(host, stages);
    ASSERT_EQ(host.report.workbooks.size(), 1u);
    const WorkbookReport& report = host.report.workbooks[0];
    EXPECT_TRUE(report.made());
    EXPECT_TRUE(report.partlyConverted());
    ASSERT_EQ(report.unreadableSheets.size(), 1u);
    EXPECT_EQ(report.unreadableSheets[0].sheet, QStringLiteral("Third"));
    EXPECT_GT(CountMpegFrames(ReadFile(report.mp3Path)), 0);
}

// A speech worker that never ends is ended once its WAV has not grown for the limit; its
// workbook is reported with the reason and the next one is converted.
TEST(SpeechWatchdog, AHungWorkerEndsItsWorkbookAndTheRunGoesOn) {
    const QString data = MakeTempFolder(QStringLiteral("hung"));
    const QString pidFile = data + QStringLiteral("/pid");
    const QString hung =
        Script(data, QStringLiteral("hung-speaker"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 600\n");
    const QString first = Workbook(data, QStringLiteral("First.csv"));
    const QString second = Workbook(data, QStringLiteral("Second.csv"));
    constexpr int LimitMs = 700;

    const StandInStages standIn;
    StagesWith stages(standIn);
    std::atomic<int> speaks{0};
    stages.onSpeak = [&](const QString& text, const QString& wav, const SpeechSettings& speech) {
        if (speaks++ == 0)
            SaveToWAVInWorker(hung, text, wav, speech, {}, LimitMs);
        else
            standIn.speak(text, wav, speech, {});
    };
    ScriptedDialogs dialogs;
    dialogs.expectMessage();  // the error report of the ended worker
    ReportingHost host;
    host.items = {first, second};
    QElapsedTimer timer;
    timer.start();
    RunConversion(host, stages);
    EXPECT_LT(timer.elapsed(), LimitMs + 8000);

    ASSERT_EQ(host.report.workbooks.size(), 2u);
    const WorkbookReport& ended = host.report.workbooks[0];
    EXPECT_FALSE(ended.made());
    ASSERT_FALSE(ended.failures.empty());
    EXPECT_EQ(ended.failures[0].kind, FailureKind::VoiceStoppedAnswering);
    EXPECT_EQ(FailureText(ended.failures[0]), VoiceStoppedAnswering);
    EXPECT_TRUE(host.report.workbooks[1].made());
    EXPECT_FALSE(ProcessAlive(QString::fromUtf8(ReadFile(pidFile)).trimmed().toLongLong()));
}

// Ending a child ends whatever it started: every child leads a process group of its own.
TEST(ChildProcesses, EndingAChildEndsItsGroup) {
    const QString data = MakeTempFolder(QStringLiteral("group"));
    const QString pidFile = data + QStringLiteral("/grandchild");
    const QString parent =
        Script(data, QStringLiteral("parent"), "sleep 600 &\necho $! > '" + pidFile.toUtf8() + "'\nwait\n");
    QString error;
    std::unique_ptr<ChildProcess> child = processRunner().start(parent, {}, &error);
    ASSERT_TRUE(child) << error.toStdString();
    for (int i = 0; i < 100 && ReadFile(pidFile).trimmed().isEmpty(); ++i)
        QThread::msleep(20);
    const qint64 grandchild = QString::fromUtf8(ReadFile(pidFile)).trimmed().toLongLong();
    ASSERT_TRUE(ProcessAlive(grandchild));
    child->kill();
    for (int i = 0; i < 100 && ProcessAlive(grandchild); ++i)
        QThread::msleep(20);  // reaped by init once killed
    EXPECT_FALSE(ProcessAlive(grandchild));
}

// Each encoding may take ten times its WAV's length and a minute: finite for an encoder that
// trickles, generous for a slow one.
TEST(EncoderLimit, FollowsTheWavLength) {
    const QString data = MakeTempFolder(QStringLiteral("limit"));
    const QString wav = data + QStringLiteral("/tone.wav");
    WriteBytesFile(ToneWav(3.0), wav);
    EXPECT_NEAR(static_cast<double>(EncodingLimitMs(wav)), 3000.0 * EncodingTimesRealTime + EncodingLimitSlackMs, 50.0);
    EXPECT_EQ(EncodingLimitMs(data + QStringLiteral("/none.wav")), EncodingLimitSlackMs);
}

// The share follows the text: one workbook fills it step by step, and a workbook not yet read
// weighs what its file size says at the characters per byte seen so far.
TEST(RunShare, FollowsTheTextDone) {
    RunShare one({1000}, 0);
    one.textKnown(0, 800);
    one.done(0, 200);
    EXPECT_DOUBLE_EQ(one.share(), 0.25);
    EXPECT_NEAR(one.secondsLeft(10000), 30.0, 1e-9);
    one.finished(0);
    EXPECT_DOUBLE_EQ(one.share(), 1.0);

    RunShare two({1000, 3000}, 0);
    two.textKnown(0, 500);  // half a character per byte: the second weighs 1,500
    two.finished(0);
    EXPECT_DOUBLE_EQ(two.share(), 0.25);
    EXPECT_LT(two.secondsLeft(500), 0) << "too early to tell";

    EXPECT_EQ(RunTitle(0.374, 4 * 60 + 10, QStringLiteral("Tonalith")),
              QStringLiteral("37% \u00B7 about 4 min left \u00B7 Tonalith"));
    EXPECT_EQ(RunTitle(0.5, -1, QStringLiteral("Tonalith")), QStringLiteral("50% \u00B7 Tonalith"));
}
