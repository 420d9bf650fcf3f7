// The speech worker process: what the program tells when a worker goes wrong, and that the
// worker hands back what SaveToWAV would have told the user.
#include "support/scripteddialogs.h"
#include "support/testenv.h"
#include "wavfile.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/trap.h"
#include "voice/speechworker.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

QString Script(const QString& folder, const QByteArray& body) {
    const QString path = folder + QStringLiteral("/worker.sh");
    WriteBytesFile("#!/bin/sh\n" + body + "\n", path);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

TEST(SpeechWorker, OneThatCrashesOrStopsShortIsAFailureWithItsReasonAndLeavesNoWav) {
    const QString folder = MakeTempFolder(QStringLiteral("worker"));
    const QString text = folder + QStringLiteral("/output001.txt");
    const QString wav = folder + QStringLiteral("/output001.wav");
    WriteBytesFile("tea and biscuits\n", text);
    struct Case {
        QByteArray body;  // the worker's own script; "$2" is the WAV path
        QString reason;
    } cases[] = {
        {"printf 'RIFF' > \"$2\"; kill -SEGV $$", QStringLiteral("The speech worker crashed (Segmentation fault).")},
        {"printf 'RIFF' > \"$2\"; exit 0", QStringLiteral("The speech worker ended without finishing (exit code 0).")},
        {"exit 3", QStringLiteral("The speech worker ended without finishing (exit code 3).")},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        const QString worker = Script(folder, c.body);
        try {
            SaveToWAVInWorker(worker, text, wav, SpeechSettings{-1, 100, 0}, {});
            ADD_FAILURE() << "no failure for " << c.body.constData();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), c.reason);
        }
        EXPECT_FALSE(PathExists(wav)) << c.body.constData();
        EXPECT_FALSE(PathExists(wav + QStringLiteral(".result"))) << c.body.constData();
    }
}

TEST(SpeechWorker, SpeaksAsTheProgramWouldAndHandsBackWhatItTells) {
    const QString worker = SpeechWorkerProgram();
    ASSERT_FALSE(worker.isEmpty()) << "tonalith-speak is built beside the tests";
    const QString folder = MakeTempFolder(QStringLiteral("worker"));
    const QString text = folder + QStringLiteral("/output001.txt");
    const QString wav = folder + QStringLiteral("/output001.wav");
    WriteBytesFile("first line\nsecond line\nthird line\n", text);

    // Two marked lines: where each begins in the WAV.
    {
        ScriptedDialogs dialogs;
        const std::vector<int64_t> marks = SaveToWAVInWorker(worker, text, wav, SpeechSettings{-1, 100, 0}, {0, 2});
        testkit::WavFile spoken;
        ASSERT_TRUE(spoken.read(wav));
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(marks[0], 0);
        EXPECT_GT(marks[1], 0);
        EXPECT_LT(marks[1], static_cast<int64_t>(spoken.samples().size()));
    }
    // A voice the list does not have: the worker's error report is the program's own.
    {
        ScriptedDialogs dialogs;
        dialogs.expectMessage(
            ErrorReportText(QStringLiteral("Invalid procedure call or argument"), Literal::SaveToWAV, 106));
        SaveToWAVInWorker(worker, text, wav, SpeechSettings{100000, 100, 0}, {});
        ASSERT_EQ(dialogs.records().size(), 1);
        EXPECT_EQ(dialogs.records()[0].title, QString::fromLatin1(ErrorReportTitle));
        EXPECT_EQ(dialogs.records()[0].icon, MessageIcon::Exclamation);
    }
    // A voice fixed by name when the run began: spoken with, whatever the position says.
    {
        ScriptedDialogs dialogs;
        QFile::remove(wav);
        SaveToWAVInWorker(worker, text, wav, SpeechSettings{100000, 100, 0, QStringLiteral("espeak:gmw/en")}, {});
        testkit::WavFile spoken;
        ASSERT_TRUE(spoken.read(wav));
        EXPECT_GT(spoken.samples().size(), 0u);
    }
}
