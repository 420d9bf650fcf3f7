/*
 * Tests RunConversion and the helpers around it: OutputPathFor, ProgressCaption and DoneMessage.
 * Each test fills a FakeHost with the list, output options, folder, speed and voice, then runs
 * with StandInStages, or with StagesWith when one stage (extract, speak, join) or the number of
 * chunks worked at once must differ. ScriptedDialogs lists in order the messages the run must
 * show. Afterwards the tests check the files on disk, the host's saving, busy and progress state,
 * the stage call counts and the recorded process starts, and that no run folder is left in the
 * temp folder.
 */
#include "conversion/conversionrun.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/trap.h"
#include "conversion/id3tag.h"
#include "conversion/join.h"
#include "conversion/runfolder.h"
#include "conversion/workbooktag.h"
#include "runkit.h"
#include "support/scripteddialogs.h"
#include "support/standinspeech.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include <mutex>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

// With no list given, DoneMessage yields the bare "Done." checked below; each listed workbook is
// added under the no-MP3 heading.
QString Done(const QStringList& without = {}) { return DoneMessage(without); }

}  // namespace

TEST(ConversionRun, OutputPaths) {
    struct Case {
        const char* workbook;
        bool opt1, opt2;
        const char* folder;
        const char* output;
    };
    // The cases show the rules. Option 2 writes beside the workbook and ignores the folder, even
    // "/nowhere". Option 1 writes into the folder, with or without a trailing slash. Only the last
    // extension is replaced, so "Budget.2021.xls" becomes "Budget.2021.mp3". A name that is only
    // ".xls", or one with no extension, keeps its whole name and gets ".mp3" appended.
    const Case cases[] = {
        {"/data/Budget.2021.xls", false, true, "", "/data/Budget.2021.mp3"},
        {"/data/Budget.2021.xls", false, true, "/nowhere", "/data/Budget.2021.mp3"},
        {"/data/Report.xls", true, false, "/out/", "/out/Report.mp3"},
        {"/data/Report.xls", true, false, "/out", "/out/Report.mp3"},
        {"/data/Report.xls", true, false, "/", "/Report.mp3"},
        {"/data/Report.xls", false, false, "/out", "/data//Report.mp3"},  // neither: the provisional path
        {"/data/.xls", false, true, "", "/data/.xls.mp3"},
        {"/data/Book", false, true, "", "/data/Book.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            OutputPathFor(QString::fromUtf8(c.workbook), OutputChoice{c.opt1, c.opt2, QString::fromUtf8(c.folder)}),
            QString::fromUtf8(c.output))
            << c.workbook << " " << c.folder;
    // The third argument is appended as it stands after the last "..".
    EXPECT_EQ(ProgressCaption(1, 3, 7),
              QStringLiteral("Processing file 1 of 3.. please wait patiently.. Escape stops the conversion..7"));
    EXPECT_EQ(Done(), QStringLiteral("Done."));
    // Sections are separated by a blank CRLF line, and each listed path sits on a line of its own
    // in the order given.
    EXPECT_EQ(Done({QStringLiteral("/a/x.xls"), QStringLiteral("/b/y.ods")}),
              QStringLiteral("Done.\r\n\r\nNo MP3 file was made for:\r\n/a/x.xls\r\n/b/y.ods"));
}

// Each refused Start must leave everything as it was: no extraction, no progress text, busy still
// false, no run folder, and the saving flag unchanged.
TEST(ConversionRun, RefusalsChangeNothing) {
    // A folder that really exists, so that only the refusal under test can fire.
    const QString existing = MakeTempFolder(QStringLiteral("out"));
    struct Case {
        const char* name;
        QStringList items;
        bool opt1, opt2;
        QString folder;
        bool saving;
        const char* message;
    };
    const QString book = QStringLiteral("/data/a.xls");
    // The empty-list check comes before the folder check: a missing folder with an empty list
    // still gives "No files added.". The folder is also checked when neither option is set.
    const Case cases[] = {
        {"a run in progress", {book}, true, false, existing, true, nullptr},
        {"empty list", {}, true, false, existing, false, "No files added."},
        {"empty list, missing folder", {}, true, false, QStringLiteral("/nowhere"), false, "No files added."},
        {"missing folder",
         {book},
         true,
         false,
         QStringLiteral("/nowhere"),
         false,
         "Folder does not exist. Please select another folder."},
        {"empty folder text",
         {book},
         true,
         false,
         QString(),
         false,
         "Folder does not exist. Please select another folder."},
        {"neither option",
         {book},
         false,
         false,
         QStringLiteral("/nowhere"),
         false,
         "Folder does not exist. Please select another folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made fresh for each case; a case whose message is null expects no dialog at all, so a
        // second Start during a run is refused silently.
        ScriptedDialogs dialogs;
        if (c.message)
            dialogs.expectMessage(QString::fromUtf8(c.message));
        FakeHost host;
        host.items = c.items;
        host.opt1 = c.opt1;
        host.opt2 = c.opt2;
        host.folder = c.folder;
        host.saving = c.saving;
        StandInCalls calls;
        // StandInStages counts each stage call in calls, so extract must stay 0.
        RunConversion(host, StandInStages(&calls));
        // The in-progress case starts with saving true and must keep it, and every other case must
        // keep it false.
        EXPECT_EQ(host.saving, c.saving);
        EXPECT_EQ(calls.extract, 0);
        EXPECT_TRUE(host.texts.isEmpty());
        EXPECT_FALSE(host.busy);
        EXPECT_TRUE(RunFoldersInTemp().isEmpty());
    }
}

TEST(ConversionRun, OneChunkReplacesTheProgramsOwnEarlierMp3) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString book = Workbook(data, QStringLiteral("Budget.2021.xls"));
    const QString output = data + QStringLiteral("/Budget.2021.mp3");
    TagContent earlier;
    // Id3Tag(earlier) + bytes makes a file whose tag carries this workbook's digest, so the run
    // treats it as its own and replaces it under the usual name rather than a numbered one.
    earlier.workbook = WorkbookDigest(book);  // made from this very workbook
    WriteBytesFile(Id3Tag(earlier) + "an older MP3", output);

    ScriptedDialogs dialogs;
    dialogs.expectMessage(Done());
    FakeHost host;
    host.items = {book};
    host.folder = QStringLiteral("/no such folder");  // ignored with option 2
    StandInCalls calls;
    // Records the processes started during the run; the arguments of each start are kept, so the
    // encoder's output path can be read back.
    RecordingRunner runner;
    RunConversion(host, StandInStages(&calls));

    EXPECT_GT(CountMpegFrames(ReadFile(output)), 0);
    EXPECT_TRUE(ReadFile(output).startsWith("ID3"));
    ASSERT_EQ(runner.starts.size(), 1);
    // Argument 3 of the encoder start is its output: the one chunk is encoded as output001.mp3 in
    // the run folder, not straight into the data folder.
    EXPECT_EQ(FileNameOf(runner.starts[0].value(3)), QStringLiteral("output001.mp3")) << "encoded in the run folder";
    ASSERT_EQ(host.made().size(), 1u);
    EXPECT_EQ(host.made()[0].mp3Path, output);
    EXPECT_EQ(calls.speak, 1);
    // A single chunk is never joined.
    EXPECT_EQ(calls.join, 0);
    // Counting hidden files too proves no partial or temporary file is left beside the MP3.
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden).size(), 2) << "only the workbook and its MP3";
    EXPECT_TRUE(RunFoldersInTemp().isEmpty());
    EXPECT_FALSE(host.saving);
    EXPECT_FALSE(host.busy);
    // After the run the bar is reset to 0 and its caption back to "Progress Bar".
    EXPECT_EQ(host.value, 0);
    EXPECT_EQ(host.text, QStringLiteral("Progress Bar"));
    // The caption after the workbook's name (statement 158) shows two ticks.
    const int named = static_cast<int>(host.texts.lastIndexOf(QStringLiteral("Processing: Budget.2021.xls")));
    // lastIndexOf picks the last time the name was shown, so the caption right after it belongs to
    // this workbook's speech.
    ASSERT_GE(named, 0);
    EXPECT_EQ(host.texts.value(named + 1), ProgressCaption(1, 1, 2));
}

TEST(ConversionRun, ThreeChunksAreJoinedInOrder) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString out = MakeTempFolder(QStringLiteral("out"));
    // Two runs, with and without a trailing slash; both must reach out/Report.mp3, and the second
    // replaces the first one's file.
    const QString book = Workbook(data, QStringLiteral("Report.xls"), 120);  // 49 + 49 + 22 lines at rate -10

    QStringList partNames;
    QList<QByteArray> partBytes;
    StandInCalls calls;
    const StandInStages standIn(&calls);
    StagesWith stages(standIn);
    stages.onJoin = [&](const QStringList& parts, FinalFile& output) {
        // The parts are joined by the program itself: no script is written for it.
        EXPECT_FALSE(QFileInfo::exists(FolderOf(parts[0]) + QStringLiteral("JoinMP3.bat")));
        for (const QString& part : parts) {
            partNames << FileNameOf(part);
            partBytes << ReadFile(part);
        }
        // Delegating keeps the real output written, so the joined file can be compared with the
        // captured parts.
        standIn.join(parts, output);
    };

    for (const QString& folderText : {out + QLatin1Char('/'), out}) {
        SCOPED_TRACE(folderText.toStdString());
        // The onJoin lambda captures these by reference for both runs, so they are cleared before
        // each one.
        partNames.clear();
        partBytes.clear();
        ScriptedDialogs dialogs;
        dialogs.expectMessage(Done());
        FakeHost host;
        host.items = {book};
        host.opt1 = true;
        host.opt2 = false;
        host.folder = folderText;
        host.speed = -10;
        RunConversion(host, stages);

        const QString output = out + QStringLiteral("/Report.mp3");
        EXPECT_EQ(partNames, (QStringList{"output001.mp3", "output002.mp3", "output003.mp3"}));
        const QByteArray joined = ReadFile(output);
        ASSERT_EQ(partBytes.size(), 3);
        // The tag, then the parts byte for byte; the second run replaces the first one's MP3.
        EXPECT_TRUE(joined.startsWith("ID3"));
        EXPECT_TRUE(joined.endsWith(partBytes[0] + partBytes[1] + partBytes[2]));
        EXPECT_EQ(CountMpegFrames(joined),
                  CountMpegFrames(partBytes[0]) + CountMpegFrames(partBytes[1]) + CountMpegFrames(partBytes[2]));
        EXPECT_GT(CountMpegFrames(partBytes[2]), 0);
        EXPECT_TRUE(RunFoldersInTemp().isEmpty());
        EXPECT_FALSE(host.saving);
    }
}

// Shopping.xls and Shopping.csv in one folder, and a Shopping.mp3 of the user's own in the
// output folder: both workbooks get an MP3 of their own, the user's file stays, and the closing
// message names what was written; the next run replaces the same two files.
TEST(ConversionRun, WorkbooksOfTheSameNameKeepEveryMp3) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString out = MakeTempFolder(QStringLiteral("out"));
    const QString xls = Workbook(data, QStringLiteral("Shopping.xls"), 2);
    const QString csv = Workbook(data, QStringLiteral("Shopping.csv"), 4);
    // This file carries no tag of the program, so it is kept. The xls takes "Shopping (2)", and
    // the csv, finding that name taken by another workbook of this run, takes "Shopping (3)".
    WriteBytesFile("the user's own", out + QStringLiteral("/Shopping.mp3"));
    const QString second = out + QStringLiteral("/Shopping (2).mp3");
    const QString third = out + QStringLiteral("/Shopping (3).mp3");

    const StandInStages stages;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ScriptedDialogs dialogs;
        // The third list of DoneMessage names the numbered files; the message is the same on both
        // runs.
        dialogs.expectMessage(DoneMessage({}, {}, {second, third}));
        FakeHost host;
        host.items = {xls, csv};
        host.opt1 = true;
        host.opt2 = false;
        host.folder = out;
        RunConversion(host, stages);

        ASSERT_EQ(host.made().size(), 2u);
        EXPECT_EQ(host.made()[0].workbookPath, xls);
        EXPECT_EQ(host.made()[0].mp3Path, second);
        EXPECT_EQ(host.made()[1].workbookPath, csv);
        EXPECT_EQ(host.made()[1].mp3Path, third);
        EXPECT_EQ(ReadFile(out + QStringLiteral("/Shopping.mp3")), QByteArray("the user's own"));
        EXPECT_GT(CountMpegFrames(ReadFile(second)), 0);
        EXPECT_GT(CountMpegFrames(ReadFile(third)), 0);
        // Exactly three files after the second run: the numbered files were replaced, and no "(4)"
        // or "(5)" appeared.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
    // The numbered-name section comes before the no-MP3 section, whatever the argument order.
    EXPECT_EQ(DoneMessage({csv}, {}, {second}),
              QStringLiteral("Done.\r\n\r\nSaved under a numbered name, as the usual name was taken by a file this "
                             "program did not make or by another workbook of this run:\r\n") +
                  second + QStringLiteral("\r\n\r\nNo MP3 file was made for:\r\n") + csv);
}

TEST(ConversionRun, WorkbooksWithoutAnMp3AreListed) {
    // One chunk at a time, and three at once: then the chunk after the hole is already at work
    // when the hole is found, and is finished but not used.
    for (const auto& [atOnce, speaks] : {std::pair{1, 2 + 1}, std::pair{3, 3 + 1}}) {
        const QString data = MakeTempFolder(QStringLiteral("data"));
        const QString good = Workbook(data, QStringLiteral("Good.xls"));
        const QString holey = Workbook(data, QStringLiteral("Holey.xls"), 120);
        const QString textless = data + QStringLiteral("/Missing.xls");  // gives no text
        WriteBytesFile("kept as it was", data + QStringLiteral("/Holey.mp3"));

        StandInCalls calls;
        const StandInStages standIn(&calls);
        StagesWith stages(standIn);
        stages.atOnce = atOnce;
        // Speaks as usual, then deletes the second chunk's WAV so that chunk counts as giving no
        // audio.
        stages.onSpeak = [&](const QString& text, const QString& wav, const SpeechSettings& speech) {
            standIn.speak(text, wav, speech, {});
            if (FileNameOf(wav) == QStringLiteral("output002.wav"))
                QFile::remove(wav);  // the speech engine made nothing for this chunk
        };
        ScriptedDialogs dialogs;
        // The workbooks without an MP3 are listed in the order of the list, not in the order they
        // failed.
        dialogs.expectMessage(Done({holey, textless}));
        FakeHost host;
        host.items = {holey, good, textless};
        host.speed = -10;
        RunConversion(host, stages);

        // No final file was made for Holey, so its earlier MP3 is not touched.
        EXPECT_EQ(ReadFile(data + QStringLiteral("/Holey.mp3")), QByteArray("kept as it was")) << atOnce;
        EXPECT_GT(CountMpegFrames(ReadFile(data + QStringLiteral("/Good.mp3"))), 0) << atOnce;
        EXPECT_EQ(calls.speak, speaks) << "nothing after the hole is started; " << atOnce << " at once";
        EXPECT_EQ(calls.join, 0) << atOnce;
        EXPECT_TRUE(RunFoldersInTemp().isEmpty()) << atOnce;
    }
}

// A voice passes over the letters of a script it does not know in silence: the MP3 is made of
// what it could speak, and the end of the run says which workbooks lost text, and why.
TEST(ConversionRun, TextTheVoiceCannotSpeakIsToldAfterDone) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString russian = data + QStringLiteral("/Russian.xls");
    WriteBytesFile("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\t2024\n", russian);  // Cyrillic, digits
    const QString english = Workbook(data, QStringLiteral("English.xls"));
    const QString textless = data + QStringLiteral("/Missing.xls");
    StandInSpeech speech;
    speech.backend().refuseScript(QChar::Script_Cyrillic);
    ScriptedDialogs dialogs;
    // The no-MP3 section comes first, then the partly spoken section. English.xls is in neither,
    // having been spoken in full.
    dialogs.expectMessage(QStringLiteral("Done.\r\n\r\nNo MP3 file was made for:\r\n") + textless +
                          QStringLiteral("\r\n\r\nOnly part of the text was spoken (the voice cannot speak this "
                                         "text's language) for:\r\n") +
                          russian);
    FakeHost host;
    host.items = {russian, english, textless};
    RunConversion(host, StandInStages());
    EXPECT_GT(CountMpegFrames(ReadFile(data + QStringLiteral("/Russian.mp3"))), 0);
    EXPECT_GT(CountMpegFrames(ReadFile(data + QStringLiteral("/English.mp3"))), 0);
}

TEST(ConversionRun, MissingEncoderIsToldAndTheRunEndsWithTheList) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString one = Workbook(data, QStringLiteral("One.xls"));
    const QString three = Workbook(data, QStringLiteral("Three.xls"), 120);
    const QByteArray path = qgetenv("PATH");
    // With PATH pointing nowhere the encoder cannot be found; PATH is restored right after the
    // run.
    qputenv("PATH", "/nonexistent");
    ScriptedDialogs dialogs;
    // The first expectMessage has no text: that message's content is checked afterwards through
    // messages().
    dialogs.expectMessage().expectMessage(Done({one, three}));
    FakeHost host;
    host.items = {one, three};
    host.speed = -10;
    RunConversion(host, StandInStages());
    qputenv("PATH", path);

    const QStringList shown = dialogs.messages();
    // Two messages in all: the missing encoder is told once, not once per workbook, and the run
    // still ends with the list.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Debian package lame")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("PushButton1_Click at line 110")));
    // No MP3 of any kind may appear when encoding never ran.
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.mp3")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(RunFoldersInTemp().isEmpty());
    EXPECT_FALSE(host.saving);
}

TEST(ConversionRun, OddWorkbookNamesConvertAndRunNothing) {
    const QString data = MakeTempFolder(QStringLiteral("odd names"));
    const QStringList names = {
        QStringLiteral("with space.xls"),
        QStringLiteral("quote\"d.xls"),
        QStringLiteral("$(touch pwned).xls"),
        QStringLiteral("a;touch pwned;b.xls"),
        QStringLiteral("-h.xls"),
        QStringLiteral("line\nbreak.xls"),
        QStringLiteral("\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.xls"),
        QStringLiteral("`touch pwned`&.xls"),
    };
    FakeHost host;
    for (const QString& name : names)
        host.items << Workbook(data, name, name.startsWith(QLatin1Char('-')) ? 120 : 2);
    host.speed = -10;
    ScriptedDialogs dialogs;
    dialogs.expectMessage(Done());
    RunConversion(host, StandInStages());
    for (const QString& name : names)
        EXPECT_GT(CountMpegFrames(ReadFile(data + QLatin1Char('/') + StripExtension(name) + QStringLiteral(".mp3"))), 0)
            << name.toStdString();
    // Names holding shell syntax must be passed as plain arguments: had any been run by a shell, a
    // "pwned" file would appear in the data folder or the working folder.
    EXPECT_FALSE(PathExists(data + QStringLiteral("/pwned")));
    EXPECT_FALSE(PathExists(QDir::currentPath() + QStringLiteral("/pwned")));
}

// The run works from the plan taken at Start: the list, the output choice and the voice changed
// meanwhile do not reach it.
TEST(ConversionRun, ChangesDuringARunDoNotReachIt) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString out = MakeTempFolder(QStringLiteral("out"));
    const QString first = Workbook(data, QStringLiteral("First.xls"));
    const QString second = Workbook(data, QStringLiteral("Second.xls"), 120);
    const QString third = Workbook(data, QStringLiteral("Third.xls"));
    FakeHost host;
    host.items = {first, second, third};
    host.speed = -10;
    StandInCalls calls;
    const StandInStages standIn(&calls);
    StagesWith stages(standIn);
    // One chunk at a time, so the first workbook is still at work when the plan is changed.
    stages.atOnce = 1;
    std::mutex mutex;
    std::set<int> voices;
    stages.onSpeak = [&](const QString& text, const QString& wav, const SpeechSettings& speech) {
        {
            // The set is shared with the speech callback, so it is filled under the lock.
            const std::lock_guard lock(mutex);
            voices.insert(speech.voiceIndex);
        }
        standIn.speak(text, wav, speech, {});
    };
    host.onText = [&](const QString& text) {
        // Start pressed again meanwhile: nothing happens, not even a message.
        RunConversion(host, stages);
        // The second progress tick of the first workbook, still early in the run.
        if (text == ProgressCaption(1, 3, 2)) {
            host.items = {third, first};  // reordered, one removed
            host.items << Workbook(data, QStringLiteral("Added.xls"));
            host.opt1 = true;
            host.opt2 = false;
            host.folder = out;
            host.voice = 1;
        }
    };
    ScriptedDialogs dialogs;
    dialogs.expectMessage(Done());
    RunConversion(host, stages);
    // Three extractions: those of the plan taken at Start, not the reordered list with Added.xls.
    EXPECT_EQ(calls.extract, 3);
    for (const char* name : {"/First.mp3", "/Second.mp3", "/Third.mp3"})
        EXPECT_TRUE(PathExists(data + QString::fromLatin1(name))) << name;
    EXPECT_FALSE(PathExists(data + QStringLiteral("/Added.mp3")));
    // The folder of option 1, chosen mid-run, stays empty: the plan's choice of beside the
    // workbook holds.
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_EQ(voices, std::set<int>{0}) << "every chunk in the voice of the plan";
}

// A modal dialog opened on the window's thread while a run goes on turns an event loop of its
// own; the run does not wait for it to close.
TEST(ConversionRun, ChunksAreSpokenWhileADialogIsOpen) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    FakeHost host;
    // 600 lines at rate -10 give many chunks, so the run outlasts the dialog.
    host.items = {Workbook(data, QStringLiteral("Long.xls"), 600)};
    host.speed = -10;
    const StandInStages standIn(nullptr, 0.05);
    StagesWith stages(standIn);
    stages.atOnce = 1;
    std::atomic<int> spoken{0};
    int whileOpen = -1;
    // A modal box runs its own event loop. It polls every 5 ms and closes once three more chunks
    // have been spoken since it opened; the 60 s timer closes it anyway if the run stalls.
    // whileOpen keeps how many chunks were spoken meanwhile.
    const auto openBox = [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Tonalith"), QStringLiteral("Meanwhile"));
        const int atOpen = spoken;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (spoken >= atOpen + 3)
                box.done(0);
        });
        poll.start(5);
        QTimer::singleShot(60000, &box, [&] { box.done(0); });  // the run is held up: give up
        box.exec();
        whileOpen = spoken - atOpen;
    };
    stages.onSpeak = [&](const QString& text, const QString& wav, const SpeechSettings& speech) {
        // The first chunk queues openBox on the application object, so the box opens from the
        // event loop while the run is under way, not inside the speech callback.
        if (++spoken == 1)
            QMetaObject::invokeMethod(QCoreApplication::instance(), openBox, Qt::QueuedConnection);
        standIn.speak(text, wav, speech, {});
    };
    ScriptedDialogs dialogs;
    dialogs.expectMessage(Done());
    RunConversion(host, stages);
    EXPECT_GE(whileOpen, 3) << "chunks spoken while the box was open";
    EXPECT_GT(spoken, 4) << "the workbook has chunks left once the box closes";
    EXPECT_TRUE(PathExists(data + QStringLiteral("/Long.mp3")));
}

// A workbook that could not be read, and one whose part failed to encode, keep the MP3 they
// had; neither is taken for a conversion.
TEST(ConversionRun, UnreadableWorkbookOrFailedPartKeepsTheEarlierMp3) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString unreadable = Workbook(data, QStringLiteral("Unreadable.xls"));
    const QString badPart = Workbook(data, QStringLiteral("BadPart.xls"), 120);
    for (const char* name : {"Unreadable.mp3", "BadPart.mp3"})
        WriteBytesFile("kept as it was", data + QLatin1Char('/') + QLatin1String(name));

    // The encoder fails on the second part only.
    const QString bin = MakeTempFolder(QStringLiteral("bin"));
    const QString fake = bin + QStringLiteral("/lame");
    WriteBytesFile(
        QByteArray("#!/bin/sh\ncase \"$2\" in *output002.wav) echo half-written > \"$3\"; exit 1;; esac\nexec ") +
            QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("lame"))) + " \"$@\"\n",
        fake);
    // The script needs the owner's execute bit to be started.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8());

    const StandInStages standIn;
    StagesWith stages(standIn);
    stages.onExtract = [&](const QString& book, const QString& runFolder,
                           const std::function<void(const QString&)>& bar) {
        // Extraction is delegated so the text is still written; only Unreadable.xls is then
        // reported as not gathered.
        const bool read = standIn.extract(book, runFolder, bar).gathered;
        return Extraction(read && FileNameOf(book) != QStringLiteral("Unreadable.xls"));  // text, but with a failure
    };
    ScriptedDialogs dialogs;
    dialogs
        .expectMessage(ErrorReportText(QStringLiteral("The MP3 encoder failed (exit code 1)."), Literal::WAVToMP3, 106))
        .expectMessage(Done({unreadable, badPart}));
    FakeHost host;
    host.items = {unreadable, badPart};
    host.speed = -10;
    RunConversion(host, stages);
    qputenv("PATH", path);

    EXPECT_EQ(ReadFile(data + QStringLiteral("/Unreadable.mp3")), QByteArray("kept as it was"));
    EXPECT_EQ(ReadFile(data + QStringLiteral("/BadPart.mp3")), QByteArray("kept as it was"));
    // No hidden ".part" file may remain from the final file that was never completed.
    EXPECT_EQ(QDir(data).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(RunFoldersInTemp().isEmpty());
}

// A join that fails is reported once with its reason, like a one-chunk workbook's final file,
// and the workbook is listed without an MP3; the earlier MP3 stays.
TEST(ConversionRun, FailingJoinIsToldWithItsReason) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    const QString book = Workbook(data, QStringLiteral("Report.xls"), 120);  // three chunks at rate -10
    WriteBytesFile("kept as it was", data + QStringLiteral("/Report.mp3"));
    const QString reason = QStringLiteral("Cannot write %1/Report.mp3: No space left on device").arg(data);
    const StandInStages standIn;
    StagesWith stages(standIn);
    // Every join fails with a Failure carrying the reason and a number.
    stages.onJoin = [&](const QStringList&, FinalFile&) { throw Failure(reason, FailureNumber::PermissionDenied); };
    ScriptedDialogs dialogs;
    // The reason is shown once, from PushButton1_Click, and the workbook is then listed without an
    // MP3.
    dialogs.expectMessage(ErrorReportText(reason, Literal::PushButton1_Click, 220)).expectMessage(Done({book}));
    FakeHost host;
    host.items = {book};
    host.speed = -10;
    RunConversion(host, stages);
    // The failed join must not have touched the earlier MP3.
    EXPECT_EQ(ReadFile(data + QStringLiteral("/Report.mp3")), QByteArray("kept as it was"));
    EXPECT_TRUE(RunFoldersInTemp().isEmpty());
}
