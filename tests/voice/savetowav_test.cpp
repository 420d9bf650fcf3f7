// SaveToWAV's own behaviour over a stand-in engine: which voice and settings reach the engine,
// the speaking failures, failures around the speaking, and the window staying alive.
#include "support/scripteddialogs.h"
#include "support/standinspeech.h"
#include "support/testenv.h"
#include "wavfile.h"

#include "common/paths.h"
#include "common/trap.h"
#include "voice/speak.h"
#include "voice/speechvoice.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace tonalith;
using testkit::StandInBackend;
using testkit::WavFile;

namespace {

// Builds the chunk name from the number zero-padded to three digits (1 gives output001.txt, 12
// gives output012.txt) and writes the text as UTF-8, so each case gets a chunk named as the
// program names them.
QString WriteChunk(const QString& folder, int number, const QString& text) {
    const QString path = folder + QStringLiteral("/output%1.txt").arg(number, 3, 10, QLatin1Char('0'));
    WriteBytesFile(text.toUtf8(), path);
    return path;
}

// Swaps the extension so the WAV sits beside its chunk: folder/output001.txt gives
// folder/output001.wav.
QString WavFor(const QString& chunk) { return StripExtension(chunk) + QStringLiteral(".wav"); }

// The exact dialog text for a missing voice: the engine's description, then the hint to pick
// another voice. The cases below compare whole messages against it.
const QString ClassNotRegisteredMessage =
    QStringLiteral("Class not registered\r\rPlease try selecting another voice from the dropdown.");

}  // namespace

TEST(SaveToWAV, HandsTheChosenVoiceAndSettingsToTheEngineUnchanged) {
    struct Case {
        SpeechSettings settings;
        const char* voice;
    } cases[] = {
        {{-1, 100, -3}, "Alpha"},  // nothing selected: the engine's default voice, its first
        {{0, 0, -10}, "Alpha"},
        {{2, 55, 10}, "Gamma"},
        {{1, 100, 0}, "Beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        testkit::StandInSpeech speech;
        testkit::ScriptedDialogs dialogs;
        const QString chunk = WriteChunk(testkit::MakeTempFolder(), 1, QStringLiteral("first row\nsecond row\n"));
        SaveToWAV(chunk, WavFor(chunk), c.settings);

        const QList<testkit::Spoken> spoken = speech.backend().spoken();
        ASSERT_EQ(spoken.size(), 1);
        EXPECT_EQ(spoken[0].voiceKey, QString::fromLatin1(c.voice));
        EXPECT_EQ(spoken[0].volume, c.settings.volume);
        EXPECT_EQ(spoken[0].rate, c.settings.rate);
        // The trailing newline ends the second row without adding an empty third line.
        EXPECT_EQ(spoken[0].lines, (std::vector<std::string>{"first row", "second row"}));
        WavFile wav;
        ASSERT_TRUE(wav.read(WavFor(chunk)));
        EXPECT_EQ(wav.samples().size(), 2u * StandInBackend::SamplesPerLine);
        // A successful call leaves no current voice behind, unlike the failures in the next test.
        EXPECT_EQ(CurrentVoice, nullptr);
    }
}

// Only an exact description match brings the missing-voice dialog: adding a period to it, or any
// other failure, shows nothing. Every case still leaves no WAV.
TEST(SaveToWAV, SpeakingFailuresLeaveNoWavFileAndOnlyAMissingVoiceIsTold) {
    struct Case {
        const char* failure;
        const char* text;
        bool told;
    } cases[] = {
        {"Class not registered", "a row", true},
        {"Class not registered.", "a row", false},  // only the exact description is told
        {"The device is not ready", "a row", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        testkit::StandInSpeech speech;
        speech.backend().failWith(QString::fromLatin1(c.failure));
        testkit::ScriptedDialogs dialogs;
        if (c.told)
            dialogs.expectMessage(ClassNotRegisteredMessage);
        const QString chunk = WriteChunk(testkit::MakeTempFolder(), 1, QString::fromLatin1(c.text));
        SaveToWAV(chunk, WavFor(chunk), SpeechSettings{1, 100, 0});
        EXPECT_FALSE(PathExists(WavFor(chunk)));
        // The voice of a failed speech stays in place until the next call replaces it.
        EXPECT_NE(CurrentVoice, nullptr);
    }
}

// Each failing chunk brings its own message, three in all. SaveToWAV returns after each one, so
// the loop reaches the engine for every chunk.
TEST(SaveToWAV, MissingVoiceIsToldOncePerChunkAndTheRunGoesOn) {
    testkit::StandInSpeech speech;
    speech.backend().failWith(QStringLiteral("Class not registered"));
    testkit::ScriptedDialogs dialogs;
    // The expectations are chained in order, one per chunk.
    dialogs.expectMessage(ClassNotRegisteredMessage)
        .expectMessage(ClassNotRegisteredMessage)
        .expectMessage(ClassNotRegisteredMessage);
    const QString folder = testkit::MakeTempFolder();
    for (int n = 1; n <= 3; ++n) {
        const QString chunk = WriteChunk(folder, n, QStringLiteral("row %1").arg(n));
        SaveToWAV(chunk, WavFor(chunk), SpeechSettings{0, 100, 0});
        EXPECT_FALSE(PathExists(WavFor(chunk)));
    }
    EXPECT_EQ(speech.backend().spoken().size(), 3);
}

// An unreadable chunk shows no dialog and never reaches the engine.
TEST(SaveToWAV, MissingChunkFileIsASilentSpeakingFailure) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    const QString folder = testkit::MakeTempFolder();
    SaveToWAV(folder + QStringLiteral("/output001.txt"), folder + QStringLiteral("/output001.wav"),
              SpeechSettings{0, 100, 0});
    EXPECT_FALSE(PathExists(folder + QStringLiteral("/output001.wav")));
    EXPECT_TRUE(speech.backend().spoken().isEmpty());
}

// Each failing step is reported with its own statement number: 106 for the voice position, 108 for
// volume, 110 for rate, 120 for opening the WAV stream. Each step fails alone and the speech still
// follows.
TEST(SaveToWAV, FailuresAroundTheSpeakingAreReportedWithTheirStatementNumber) {
    struct Case {
        const char* name;
        SpeechSettings settings;
        bool wavFolderMissing;
        int line;
        bool spoken;  // whether the speech still happens (with the default voice, or not at all)
    } cases[] = {
        {"voice position beyond the list", {3, 100, 0}, false, 106, true},
        {"volume out of range", {0, 101, 0}, false, 108, true},
        {"rate out of range", {0, 100, -11}, false, 110, true},
        {"WAV folder missing", {0, 100, 0}, true, 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::StandInSpeech speech;
        testkit::ScriptedDialogs dialogs;
        dialogs.expectMessage();
        const QString folder = testkit::MakeTempFolder();
        const QString chunk = WriteChunk(folder, 1, QStringLiteral("a row"));
        // The "gone" folder is never created, so the WAV stream cannot open there.
        const QString wav = c.wavFolderMissing ? folder + QStringLiteral("/gone/output001.wav") : WavFor(chunk);
        SaveToWAV(chunk, wav, c.settings);
        const QStringList shown = dialogs.messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(
            shown[0].contains(QStringLiteral("\r\nin Tonalith2021/08/31.Speak.SaveToWAV at line %1\r\r").arg(c.line)))
            << shown[0].toStdString();
        EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("Application Error"));
        // A stream that never opened takes no speech; otherwise the speech goes on.
        EXPECT_EQ(!speech.backend().spoken().isEmpty(), !c.wavFolderMissing);
        EXPECT_EQ(PathExists(wav), !c.wavFolderMissing);
    }
}

// An engine that cannot be created is reported at 100, before any voice exists, so CurrentVoice
// stays null and no WAV is written.
TEST(SaveToWAV, EngineThatCannotBeCreatedIsReportedAt100AndNothingIsSpoken) {
    testkit::StandInSpeech speech;
    speech.failCreation(QStringLiteral("ActiveX component can't create object"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage(
        ErrorReportText(QStringLiteral("ActiveX component can't create object"), Literal::SaveToWAV, 100));
    const QString chunk = WriteChunk(testkit::MakeTempFolder(), 1, QStringLiteral("a row"));
    SaveToWAV(chunk, WavFor(chunk), SpeechSettings{0, 100, 0});
    EXPECT_FALSE(PathExists(WavFor(chunk)));
    EXPECT_EQ(CurrentVoice, nullptr);
}

// The 5 ms timer ticks only while this thread's event loop runs. Speech that waits for five ticks
// can therefore end only if SaveToWAV speaks on another thread and keeps events flowing here.
TEST(SaveToWAV, WindowKeepsRunningWhileALongTextIsSpoken) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    // Atomic because the speaking thread reads what the timer's thread writes.
    std::atomic<int> ticks{0};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // The speech lasts until the window's timer has fired a few times: it could never end if
    // the window's thread were the one speaking. The deadline only stops a broken build hanging.
    speech.backend().whileSpeaking([&] {
        QElapsedTimer waited;
        waited.start();
        while (ticks < 5 && waited.elapsed() < 20000)
            QThread::msleep(2);
    });
    // A thousand repeated rows stand for a long text.
    const QString chunk = WriteChunk(testkit::MakeTempFolder(), 1, QStringLiteral("a long row\n").repeated(1000));
    SaveToWAV(chunk, WavFor(chunk), SpeechSettings{0, 100, 0});
    // Holds only if the ticks, not the 20 s deadline, ended the wait.
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(PathExists(WavFor(chunk)));
}

// The timer plays the slider: while the speech is held open, it sets volume 0 on the live voice
// once. The one line spoken afterwards must then be silent.
TEST(SaveToWAV, VolumeSetOnTheCurrentVoiceAppliesWhileItSpeaks) {
    testkit::StandInSpeech speech;
    testkit::ScriptedDialogs dialogs;
    std::atomic<bool> changed{false};
    // What a slider does: on the window's thread, while the speech runs.
    QTimer slider;
    QObject::connect(&slider, &QTimer::timeout, [&] {
        // CurrentVoice is checked because the timer can fire before SaveToWAV installs a voice or
        // after it clears it.
        if (CurrentVoice && !changed) {
            CurrentVoice->setVolume(0);
            changed = true;
        }
    });
    slider.start(1);
    speech.backend().whileSpeaking([&] {
        QElapsedTimer waited;
        waited.start();
        while (!changed && waited.elapsed() < 20000)
            QThread::msleep(1);
    });
    const QString chunk = WriteChunk(testkit::MakeTempFolder(), 1, QStringLiteral("a row"));
    SaveToWAV(chunk, WavFor(chunk), SpeechSettings{0, 100, 0});
    ASSERT_TRUE(changed);
    WavFile wav;
    ASSERT_TRUE(wav.read(WavFor(chunk)));
    // The single row "a row" gives one line's worth of samples.
    EXPECT_EQ(wav.samples().size(), static_cast<size_t>(StandInBackend::SamplesPerLine));
    // A peak of 0 shows the volume change reached samples written after it.
    EXPECT_EQ(wav.peak(), 0);
}

// Volume is accepted from 0 to 100 and rate from -10 to 10, both inclusive, and values outside
// throw Failure. Rejected values leave the last accepted ones in place, so volume 100 and rate 10
// remain.
TEST(SpeechVoice, RefusesVolumeAndRateOutsideTheirRanges) {
    testkit::StandInSpeech speech;
    const std::shared_ptr<SpeechVoice> voice = CreateSpeechVoice();
    for (int volume : {0, 100})
        EXPECT_NO_THROW(voice->setVolume(volume));
    for (int rate : {-10, 10})
        EXPECT_NO_THROW(voice->setRate(rate));
    for (int volume : {-1, 101})
        EXPECT_THROW(voice->setVolume(volume), Failure);
    for (int rate : {-11, 11})
        EXPECT_THROW(voice->setRate(rate), Failure);
    EXPECT_EQ(voice->volume(), 100);
    EXPECT_EQ(voice->rate(), 10);
}
