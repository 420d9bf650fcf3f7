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

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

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
    EXPECT_EQ(host.made().size(), 2u);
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
            SaveToWAVInWorker(hung, text, wav, speech, {}, SpeechLimits{.silenceMs = LimitMs});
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

// Speaking a chunk may take ten times what its text takes at the slowest speech, and a minute:
// finite for a worker that trickles, generous for a slow voice on a slow machine.
TEST(SpeechLimit, FollowsTheChunkText) {
    const QString data = MakeTempFolder(QStringLiteral("speechlimit"));
    const QString text = data + QStringLiteral("/output001.txt");
    WriteBytesFile(QByteArray(100, 'a'), text);
    const SpeechLimits limits;
    EXPECT_EQ(SpeakingLimitMs(text), 100 * SlowestSpeechMsPerCharacter * limits.timesSlowestSpeech + limits.slackMs);
    EXPECT_EQ(SpeakingLimitMs(text), 260000);
    EXPECT_EQ(SpeakingLimitMs(data + QStringLiteral("/none.txt")), limits.slackMs);
    EXPECT_EQ(SpeakingLimitMs(text, SpeechLimits{.timesSlowestSpeech = 2, .slackMs = 100}), 40100);
}

// A speech worker that adds a byte to its WAV every few tenths of a second, for ever, keeps the
// silence watchdog quiet; the overall limit, from its chunk's text, ends it. Its workbook gets
// no MP3, the reason is told, and the next workbook is converted.
TEST(SpeechLimit, ATricklingWorkerIsEndedAndItsWorkbookFails) {
    const QString data = MakeTempFolder(QStringLiteral("tricklespeech"));
    const QString pidFile = data + QStringLiteral("/pid");
    const QString trickling =
        Script(data, QStringLiteral("trickling-speaker"),
               "echo $$ > '" + pidFile.toUtf8() + "'\nwhile :; do printf x >> \"$2\"; sleep 0.2; done\n");
    const QString first = Workbook(data, QStringLiteral("First.csv"), 1);
    const QString second = Workbook(data, QStringLiteral("Second.csv"), 1);
    const SpeechLimits limits{.silenceMs = 30000, .timesSlowestSpeech = 1, .slackMs = 300};

    const StandInStages standIn;
    StagesWith stages(standIn);
    std::atomic<int> speaks{0};
    std::atomic<qint64> limitMs{0};
    stages.onSpeak = [&](const QString& text, const QString& wav, const SpeechSettings& speech) {
        if (speaks++ == 0) {
            limitMs = SpeakingLimitMs(text, limits);
            SaveToWAVInWorker(trickling, text, wav, speech, {}, limits);
        } else {
            standIn.speak(text, wav, speech, {});
        }
    };
    ScriptedDialogs dialogs;
    dialogs.expectMessage();  // the error report of the ended worker
    ReportingHost host;
    host.items = {first, second};
    QElapsedTimer timer;
    timer.start();
    RunConversion(host, stages);
    EXPECT_LT(timer.elapsed(), limits.silenceMs / 2) << "ended by the overall limit, not by silence";
    EXPECT_GE(timer.elapsed(), limitMs.load());
    EXPECT_GT(limitMs.load(), limits.slackMs) << "the limit grows with the chunk's text";

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("The speech worker took longer than %1 seconds")
                                                     .arg(static_cast<double>(limitMs.load()) / 1000.0)))
        << dialogs.messages()[0].toStdString();
    ASSERT_EQ(host.report.workbooks.size(), 2u);
    const WorkbookReport& ended = host.report.workbooks[0];
    EXPECT_FALSE(ended.made());
    ASSERT_FALSE(ended.failures.empty());
    EXPECT_EQ(ended.failures[0].kind, FailureKind::VoiceStoppedAnswering);
    EXPECT_TRUE(host.report.workbooks[1].made());
    EXPECT_FALSE(ProcessAlive(QString::fromUtf8(ReadFile(pidFile)).trimmed().toLongLong()));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/First.mp3")));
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
    const EncoderLimits limits;
    EXPECT_NEAR(static_cast<double>(EncodingLimitMs(wav)), 3000.0 * limits.timesRealTime + limits.slackMs, 50.0);
    EXPECT_EQ(EncodingLimitMs(data + QStringLiteral("/none.wav")), limits.slackMs);
    EXPECT_NEAR(static_cast<double>(EncodingLimitMs(wav, EncoderLimits{.timesRealTime = 2, .slackMs = 100})), 6100.0,
                50.0);
}

// An encoder that writes a byte every few tenths of a second, for ever, keeps the silence
// watchdog quiet; the overall limit ends it, with whatever it started. Its workbook gets no MP3,
// the reason is told, and nothing is left where the MP3 would have gone.
TEST(EncoderLimit, ATricklingEncoderIsEndedAndItsWorkbookFails) {
    const QString data = MakeTempFolder(QStringLiteral("trickle"));
    const QString pidFile = data + QStringLiteral("/pid");
    const QString trickling =
        Script(data, QStringLiteral("lame"),
               "echo $$ > '" + pidFile.toUtf8() + "'\nwhile :; do printf x >> \"$3\"; sleep 0.2; done\n");
    const QString book = Workbook(data, QStringLiteral("Book.csv"));
    const EncoderLimits limits{.silenceMs = 20000, .timesRealTime = 1, .slackMs = 900};

    const StandInStages standIn;  // 0.3 s of speech: the limit is 1.2 s
    StagesWith stages(standIn);
    stages.onEncode = [&](const QString& wav, const QString& part, const QString&) {
        return WAVToMP3(wav, part, trickling, {}, limits);
    };
    ScriptedDialogs dialogs;
    dialogs.expectMessage();  // the encoder's error report
    ReportingHost host;
    host.items = {book};
    QElapsedTimer timer;
    timer.start();
    RunConversion(host, stages);
    EXPECT_LT(timer.elapsed(), limits.silenceMs / 2) << "ended by the overall limit, not by silence";

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(
        dialogs.messages()[0].startsWith(QStringLiteral("The MP3 encoder took longer than 1.2 seconds and was ended.")))
        << dialogs.messages()[0].toStdString();
    ASSERT_EQ(host.report.workbooks.size(), 1u);
    const WorkbookReport& failed = host.report.workbooks[0];
    EXPECT_FALSE(failed.made());
    ASSERT_FALSE(failed.failures.empty());
    EXPECT_EQ(failed.failures[0].kind, FailureKind::Encoding);
    EXPECT_FALSE(ProcessAlive(QString::fromUtf8(ReadFile(pidFile)).trimmed().toLongLong()));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Book.mp3")));
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.mp3"), QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_TRUE(RunFoldersInTemp().isEmpty());
}

// The share follows the text: one workbook fills it chunk by chunk, by the chunks' characters
// rather than their count, and a workbook not yet read weighs what its file size says at the
// characters per byte seen so far.
TEST(RunShare, FollowsTheTextDone) {
    RunShare one({1000}, 0);
    one.reading(0, 0);
    one.chunked(0, {200, 600}, 0);
    one.speaking(0, 1, 0);
    one.spoken(0, 1, 1000);
    one.encoding(0, 1, 1000);
    one.encoded(0, 1, 4000);
    const double firstDone = 0.03 + 0.94 * 0.25;  // read and cut, then a quarter of the text
    EXPECT_NEAR(one.share(4000), firstDone, 1e-9);
    EXPECT_NEAR(one.secondsLeft(4000), 4.0 * (1 - firstDone) / firstDone, 1e-9);
    one.finished(0, true, 9000);
    EXPECT_DOUBLE_EQ(one.share(9000), 1.0);

    RunShare two({1000, 3000}, 0);
    two.reading(0, 0);
    two.chunked(0, {500}, 0);  // half a character per byte: the second weighs 1,500
    two.finished(0, false, 400);
    EXPECT_DOUBLE_EQ(two.share(400), 0.25);
    EXPECT_LT(two.secondsLeft(500), 0) << "too early to tell";

    // A run of one workbook moves the bar on chunk by chunk, never back, up to the full bar.
    const QString data = MakeTempFolder(QStringLiteral("share"));
    FakeHost host;
    host.items = {Workbook(data, QStringLiteral("Long.csv"), 400)};
    host.speed = -10;
    ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Done."));
    RunConversion(host, StandInStages());
    ASSERT_FALSE(host.values.isEmpty());
    EXPECT_EQ(host.values.last(), 0) << "the bar is emptied at the end";
    const QList<double> shown = host.values.mid(0, host.values.size() - 1);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.last(), 100);
    EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](double v) { return v > 10 && v < 90; }), 3);

    EXPECT_EQ(RunTitle(0.374, 4 * 60 + 10, QStringLiteral("Tonalith")),
              QStringLiteral("37% \u00B7 about 4 min left \u00B7 Tonalith"));
    EXPECT_EQ(RunTitle(0.5, -1, QStringLiteral("Tonalith")), QStringLiteral("50% \u00B7 Tonalith"));
}
