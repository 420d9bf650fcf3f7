// The built-in engine with its real voices: the voice list, the WAV files it writes, volume,
// rate, the clause at each line, and speaking aloud without any audio device.
#include "support/scripteddialogs.h"
#include "support/testenv.h"
#include "wavfile.h"

#include "common/failure.h"
#include "common/paths.h"
#include "voice/audioout.h"
#include "voice/flitebackend.h"
#include "voice/speak.h"
#include "voice/speechengine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace tonalith;
using testkit::WavFile;

namespace {

struct Collect final : SampleSink {
    std::vector<int16_t> samples;
    void write(const int16_t* p, size_t n) override { samples.insert(samples.end(), p, p + n); }
};

struct Lines final : LineSource {
    explicit Lines(std::vector<std::string> l) : lines(std::move(l)) {}
    bool next(std::string& out) override {
        if (at >= lines.size())
            return false;
        out = lines[at++];
        return true;
    }
    std::vector<std::string> lines;
    size_t at = 0;
};

// The position of a voice in the engine's list; falls back to the engine's first voice of that kind.
int VoiceIndex(const QString& id) {
    const QList<VoiceToken> voices = TheSpeechEngine()->voices();
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].id == id)
            return i;
    const QString engine = id.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].id.startsWith(engine))
            return i;
    return -1;
}

VoiceToken Voice(const QString& id) {
    const int index = VoiceIndex(id);
    return index < 0 ? VoiceToken{} : TheSpeechEngine()->voices().at(index);
}

size_t SpokenSamples(const VoiceToken& voice, std::vector<std::string> lines, int rate = 0) {
    SpeechControls controls;
    controls.rate = rate;
    Lines source(std::move(lines));
    Collect sink;
    TheSpeechEngine()->speak(voice, source, controls, sink);
    return sink.samples.size();
}

QString WriteChunk(const QString& text) {
    const QString path = testkit::MakeTempFolder() + QStringLiteral("/output001.txt");
    WriteBytesFile(text.toUtf8(), path);
    return path;
}

const QString Flite = QStringLiteral("flite:slt");
const QString Espeak = QStringLiteral("espeak:gmw/en-US");

}  // namespace

TEST(SpeechEngine, ListsFliteVoicesFirstInTheSameOrderEveryTime) {
    const QList<VoiceToken> first = TheSpeechEngine()->voices();
    const QList<VoiceToken> second = TheSpeechEngine()->voices();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);

    std::set<QString> ids;
    bool espeakSeen = false;
    int flite = 0;
    int espeak = 0;
    for (const VoiceToken& voice : first) {
        SCOPED_TRACE(voice.id.toStdString());
        EXPECT_TRUE(ids.insert(voice.id).second) << "listed twice";
        if (voice.id.startsWith(QStringLiteral("flite:"))) {
            EXPECT_FALSE(espeakSeen) << "a Flite voice after an espeak-ng voice";
            EXPECT_TRUE(voice.description.endsWith(QStringLiteral(" - Flite")));
            ++flite;
        } else {
            ASSERT_TRUE(voice.id.startsWith(QStringLiteral("espeak:")));
            espeakSeen = true;
            EXPECT_TRUE(voice.description.endsWith(QStringLiteral(" - eSpeak NG")));
            ++espeak;
        }
        // Voice, language and engine.
        EXPECT_EQ(voice.description.split(QStringLiteral(" - ")).size(), 3);
    }
    EXPECT_GT(flite, 0);
    EXPECT_GT(espeak, 0);
}

TEST(SpeechEngine, UnknownVoiceIsClassNotRegistered) {
    for (const QString& id :
         {QStringLiteral("flite:nobody"), QStringLiteral("espeak:xx/nobody"), QStringLiteral("nosuchengine:voice")}) {
        SCOPED_TRACE(id.toStdString());
        try {
            SpokenSamples(VoiceToken{id, id}, {"hello"});
            ADD_FAILURE() << "spoke with a voice that does not exist";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), QStringLiteral("Class not registered"));
        }
    }
}

// A voice is offered only while its library can be found, so that none fails at its first chunk.
TEST(FliteBackend, ListsOnlyTheVoicesWhoseLibraryIsThere) {
    const QString folder = testkit::MakeTempFolder();
    const std::string notALibrary = NativePath(folder + QStringLiteral("/libflite_cmu_us_text.so.1")).toStdString();
    WriteBytesFile("not a library", folder + QStringLiteral("/libflite_cmu_us_text.so.1"));
    // Flite's own library is found where the loader found it for the program.
    FliteBackend backend({{"found", "Found", "English", "libflite.so.1", "cmu_us_found"},
                          {"gone", "Gone", "English", "libflite_cmu_us_gone.so.1", "cmu_us_gone"},
                          {"moved", "Moved", "English", "/nowhere/libflite.so.1", "cmu_us_moved"},
                          {"text", "Text", "English", notALibrary, "cmu_us_text"}});
    EXPECT_EQ(backend.listVoices(),
              (QList<VoiceToken>{{QStringLiteral("flite:found"), QStringLiteral("Found - English - Flite")}}));

    // And every voice the program was built with is listed while its library is installed.
    QStringList built;
    for (const FliteVoice& voice : BuiltFliteVoices()) {
        EXPECT_TRUE(LibraryFound(voice.library)) << voice.library;
        built << QStringLiteral("flite:") + QString::fromStdString(voice.key);
    }
    QStringList listed;
    for (const VoiceToken& voice : FliteBackend().listVoices())
        listed << voice.id;
    EXPECT_EQ(listed, built);
}

TEST(SpeechEngine, WavFilesAre22kHz16BitMonoWithCompleteHeaders) {
    testkit::ScriptedDialogs dialogs;
    for (const QString& id : {Flite, Espeak}) {
        SCOPED_TRACE(id.toStdString());
        const QString chunk = WriteChunk(QStringLiteral("Hello there.\nSecond row 42\n"));
        const QString wav = FolderOf(chunk) + QStringLiteral("output001.wav");
        SaveToWAV(chunk, wav, SpeechSettings{VoiceIndex(id), 100, 0});
        WavFile file;
        ASSERT_TRUE(file.read(wav));
        EXPECT_EQ(file.tag(0), "RIFF");
        EXPECT_EQ(file.u32(4), static_cast<uint32_t>(file.bytes.size() - 8));
        EXPECT_EQ(file.tag(8), "WAVE");
        EXPECT_EQ(file.tag(12), "fmt ");
        EXPECT_EQ(file.u32(16), 16u);
        EXPECT_EQ(file.u16(20), 1);  // PCM
        EXPECT_EQ(file.u16(22), 1);  // mono
        EXPECT_EQ(file.u32(24), 22050u);
        EXPECT_EQ(file.u32(28), 44100u);
        EXPECT_EQ(file.u16(32), 2);
        EXPECT_EQ(file.u16(34), 16);
        EXPECT_EQ(file.tag(36), "data");
        EXPECT_EQ(file.u32(40), static_cast<uint32_t>(file.bytes.size() - 44));
        // Two short lines are over a second of speech, and not silence.
        EXPECT_GT(file.u32(40), 44100u);
        EXPECT_GT(file.peak(), 1000);
        EXPECT_EQ(CurrentVoice, nullptr);
    }
}

TEST(SpeechEngine, EmptyChunkStillGivesAWavFile) {
    testkit::ScriptedDialogs dialogs;
    for (const QString& id : {Flite, Espeak}) {
        SCOPED_TRACE(id.toStdString());
        const QString chunk = WriteChunk(QString());
        const QString wav = FolderOf(chunk) + QStringLiteral("output001.wav");
        SaveToWAV(chunk, wav, SpeechSettings{VoiceIndex(id), 100, 0});
        WavFile file;
        ASSERT_TRUE(file.read(wav));
        EXPECT_EQ(file.bytes.size(), 44);
        EXPECT_EQ(file.u32(40), 0u);
        EXPECT_EQ(file.u32(4), 36u);
    }
}

TEST(SpeechEngine, VolumeScalesLoudnessLinearly) {
    testkit::ScriptedDialogs dialogs;
    const QString chunk = WriteChunk(QStringLiteral("The quick brown fox jumps over the lazy dog.\n"));
    for (const QString& id : {Flite, Espeak}) {
        SCOPED_TRACE(id.toStdString());
        auto peakAt = [&](int volume) {
            const QString wav = FolderOf(chunk) + QStringLiteral("v%1.wav").arg(volume);
            SaveToWAV(chunk, wav, SpeechSettings{VoiceIndex(id), volume, 0});
            WavFile file;
            EXPECT_TRUE(file.read(wav));
            EXPECT_GT(file.samples().size(), 22050u);
            return file.peak();
        };
        const int full = peakAt(100);
        EXPECT_GT(full, 1000);
        // espeak-ng varies its voice a little from one synthesis to the next.
        EXPECT_NEAR(peakAt(50), full / 2.0, full * 0.05);
        EXPECT_EQ(peakAt(0), 0);
    }
}

TEST(SpeechEngine, HigherRateGivesShorterSpeech) {
    const std::vector<std::string> text{"the quick brown fox jumps over the lazy dog"};
    for (const QString& id : {Flite, Espeak}) {
        SCOPED_TRACE(id.toStdString());
        const VoiceToken voice = Voice(id);
        std::vector<size_t> lengths;
        for (int rate = -10; rate <= 10; ++rate)
            lengths.push_back(SpokenSamples(voice, text, rate));
        // espeak-ng cannot speak slower than 80 words a minute: the slowest rates sound alike, give
        // or take its small variation from one synthesis to the next.
        for (size_t i = 1; i < lengths.size(); ++i)
            EXPECT_LE(lengths[i], lengths[i - 1] + lengths[i - 1] / 100) << "rate " << static_cast<int>(i) - 10;
        // Three times slower and three times faster than normal, as far as the engine goes.
        const size_t normal = lengths[10];
        EXPECT_GT(lengths.front(), normal * 3 / 2);
        EXPECT_LT(lengths.back(), normal * 2 / 3);
        if (id == Flite) {
            for (size_t i = 1; i < lengths.size(); ++i)
                EXPECT_LT(lengths[i], lengths[i - 1]) << "rate " << static_cast<int>(i) - 10;
        }
    }
}

TEST(SpeechEngine, EachLineIsItsOwnClause) {
    for (const QString& id : {Flite, Espeak}) {
        SCOPED_TRACE(id.toStdString());
        const VoiceToken voice = Voice(id);
        // The pause at the end of a row makes the two lines longer than the same words in one.
        EXPECT_GT(SpokenSamples(voice, {"north region", "total sales"}),
                  SpokenSamples(voice, {"north region total sales"}));
    }
}

TEST(FlitePieces, CutsAtSentencesAndBeforeTheLimit) {
    using Pieces = std::vector<std::string_view>;
    const std::string longWord(30, 'x');
    const std::string umlauts = "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4";  // four two-byte characters
    struct Case {
        const char* name;
        std::string line;
        size_t limit;
        Pieces expected;
    } cases[] = {
        {"short line whole", "total sales 42", 400, {"total sales 42"}},
        {"after sentence marks", "one. two? three! four; five", 400, {"one.", " two?", " three!", " four;", " five"}},
        {"decimal point kept", "pi is 3.14 ok", 400, {"pi is 3.14 ok"}},
        {"after each cell", "pens\t250\t500", 400, {"pens\t", "250\t", "500"}},
        {"at the last space", "aaaa bbbb cccc", 10, {"aaaa bbbb", " cccc"}},
        {"inside a word without space",
         longWord,
         10,
         {std::string_view(longWord).substr(0, 10), std::string_view(longWord).substr(10, 10),
          std::string_view(longWord).substr(20, 10)}},
        {"never inside a character",
         umlauts,
         5,
         {std::string_view(umlauts).substr(0, 4), std::string_view(umlauts).substr(4, 4)}},
        {"blank pieces left out", "one.   . ", 400, {"one.", "   ."}},
        {"blank line", "    ", 400, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlitePieces(c.line, c.limit), c.expected);
    }
}

TEST(AudioOutput, WithoutASoundServerFailsWithADescription) {
    try {
        AudioOutput output;
        ADD_FAILURE() << "connected to an audio output in the test environment";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().startsWith(QStringLiteral("No sound output could be opened: ")))
            << failure.description().toStdString();
    }
}

// Test Speed where no sound server runs and the session names no runtime folder: the sound
// library is not let make one of its own in TEMP, nor a link to one in the home folder.
TEST(AudioOutput, WithoutASoundServerLeavesNothingInTemp) {
    const QString temp = testkit::MakeTempFolder(QStringLiteral("temp"));
    const QString config = testkit::MakeTempFolder(QStringLiteral("config"));
    const QByteArrayList names = {"TEMP", "TMPDIR", "TMP", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER"};
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
    for (const QByteArray& name : names)
        saved.emplace_back(name, qEnvironmentVariableIsSet(name.constData())
                                     ? std::optional<QByteArray>(qgetenv(name.constData()))
                                     : std::nullopt);
    for (const char* name : {"TEMP", "TMPDIR", "TMP"})
        qputenv(name, QFile::encodeName(temp));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("PULSE_SERVER");
    EXPECT_THROW(AudioOutput output(500), Failure);
    for (const auto& [name, value] : saved)
        value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(config + QStringLiteral("/pulse")).entryList({QStringLiteral("*runtime*")}, QDir::AllEntries),
              QStringList());
}

// Speaking aloud with no sound output says so, once, instead of ending in silence.
TEST(SaveToWAV, SpeakingAloudWithoutAudioDeviceSaysSoOnce) {
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage();
    SaveToWAV(QStringLiteral("This is a test"), QString(), SpeechSettings{-1, 100, 0});
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("No sound output could be opened: ")))
        << dialogs.messages()[0].toStdString();
}

TEST(SpeechEngine, SpeaksAnyTextItIsGiven) {
    const std::string longWord(600, 'x');
    const std::string longRow = [] {
        std::string row;
        for (int i = 0; i < 60; ++i)
            row += "cell " + std::to_string(i) + " ";
        return row;
    }();
    const std::vector<std::string> lines{
        "",
        "   ",
        "\xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9 \xF0\x9F\x98\x80",  // other scripts and an emoji
        "bad \xFF\xFE utf8 \xC3",                                 // broken UTF-8
        std::string("nul\0inside", 10),
        "\x01\x02\x1B[31m control",
        "<speak>not markup</speak> [[not phonemes]]",
        longWord,
        longRow,
    };
    for (const QString& id : {Flite, Espeak}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_NO_THROW(SpokenSamples(Voice(id), lines));
    }
}

// Flite's voices are English: letters of another script pass in silence, so a text holding them
// is not spoken whole. eSpeak NG speaks every script in some way (words where it knows the
// language, letter names otherwise), so nothing of it falls silent.
TEST(SpeechEngine, TellsWhetherTheVoiceSpeaksEveryLetterOfAText) {
    struct Case {
        const char* text;
        bool flite;
    } const cases[] = {
        {"Budget 2024\tTotal: $1,200.50 (+3%)", true},
        {"Z\xC3\xBCrich caf\xC3\xA9 \xC3\x85se na\xC3\xAFve \xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         true},                                                                       // accented Latin
        {"\xE2\x82\xAC 5 \xE2\x80\x94 \xF0\x9F\x98\x80", true},                       // signs and an emoji: no letters
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 2024", false},             // Cyrillic
        {"Total \xE4\xB8\xAD\xE6\x96\x87", false},                                    // Chinese among English
        {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1", false},  // Greek
        {"\xD9\xA3", false},                                                          // an Arabic-Indic digit
    };
    const QString file = testkit::MakeTempFolder() + QStringLiteral("/output001.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytesFile(QByteArray(c.text) + "\n", file);
        EXPECT_EQ(VoiceSpeaksAllOf(file, SpeechSettings{VoiceIndex(Flite), 100, 0}), c.flite);
        EXPECT_EQ(VoiceSpeaksAllOf(file, SpeechSettings{-1, 100, 0}), c.flite) << "the default voice is Flite's";
        EXPECT_TRUE(VoiceSpeaksAllOf(file, SpeechSettings{VoiceIndex(Espeak), 100, 0}));
    }
    // Where it cannot be told, nothing is claimed: speaking reports those on its own.
    EXPECT_TRUE(VoiceSpeaksAllOf(file + QStringLiteral(".missing"), SpeechSettings{VoiceIndex(Flite), 100, 0}));
    EXPECT_TRUE(VoiceSpeaksAllOf(file, SpeechSettings{100000, 100, 0}));
}
