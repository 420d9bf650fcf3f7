// Whole runs with the program's own stages: the spreadsheet engine reads the workbook, the
// speech engine speaks with espeak-ng, and lame encodes.
#include "common/paths.h"
#include "conversion/conversionrun.h"
#include "runkit.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"
#include "voice/speechvoice.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

QString CsvWorkbook(const QString& folder, const QString& name, int rows) {
    // Short rows keep the speech, and so the test, short.
    QByteArray text = "Item,Amount\r\n";
    for (int i = 1; i <= rows; ++i)
        text += "a," + QByteArray::number(i % 10) + "\r\n";
    const QString path = folder + QLatin1Char('/') + name;
    WriteBytesFile(text, path);
    return path;
}

// The position of espeak-ng's English voice in the voice list.
int EspeakEnglish() {
    const QList<VoiceToken> voices = CreateSpeechVoice()->GetVoices();
    for (int i = 0; i < voices.size(); ++i)
        if (voices[i].id == QStringLiteral("espeak:gmw/en"))
            return i;
    ADD_FAILURE() << "espeak-ng has no English voice";
    return -1;
}

}  // namespace

TEST(EndToEnd, OneChunkAndThreeChunksWithTheRealEngines) {
    const QString data = MakeTempFolder(QStringLiteral("e2e data"));
    const QString one = CsvWorkbook(data, QStringLiteral("Budget.2021.csv"), 2);
    const QString three = CsvWorkbook(data, QStringLiteral("$(touch pwned); -\u65e5\u672c \"q\".csv"), 110);

    QStringList partNames;
    QList<QByteArray> partBytes;
    const DefaultRunStages program;
    StagesWith stages(program);
    stages.onJoin = [&](const QStringList& parts, FinalFile& output) {
        for (const QString& part : parts) {
            partNames << FileNameOf(part);
            partBytes << ReadFile(part);
        }
        program.join(parts, output);
    };
    RecordingRunner runner;
    ScriptedDialogs dialogs;
    dialogs.expectMessage(DoneMessage(QStringList{}));
    FakeHost host;
    host.items = {one, three};
    host.voice = EspeakEnglish();
    host.speed = -10;  // 50-line chunks: 111 lines give three
    RunConversion(host, stages);

    EXPECT_GT(CountMpegFrames(ReadFile(data + QStringLiteral("/Budget.2021.mp3"))), 0);
    // Every chunk is spoken by a worker and encoded in the run folder, the single one too; the
    // three parts were joined.
    EXPECT_EQ(runner.startsOf(QStringLiteral("tonalith-speak")).size(), 4);
    const QList<QStringList> encoderStarts = runner.startsOf(QStringLiteral("lame"));
    ASSERT_EQ(encoderStarts.size(), 4);
    EXPECT_EQ(FileNameOf(encoderStarts[0].value(3)), QStringLiteral("output001.mp3"));
    EXPECT_NE(FolderOf(encoderStarts[0].value(3)), data + QLatin1Char('/'));
    EXPECT_EQ(partNames, (QStringList{"output001.mp3", "output002.mp3", "output003.mp3"}));
    const QByteArray joined = ReadFile(data + QStringLiteral("/$(touch pwned); -\u65e5\u672c \"q\".mp3"));
    ASSERT_EQ(partBytes.size(), 3);
    int sum = 0;
    for (const QByteArray& part : partBytes) {
        EXPECT_GT(CountMpegFrames(part), 0);
        sum += CountMpegFrames(part);
    }
    EXPECT_EQ(CountMpegFrames(joined), sum);
    EXPECT_TRUE(joined.startsWith("ID3"));
    EXPECT_TRUE(joined.endsWith(partBytes[0] + partBytes[1] + partBytes[2]));
    EXPECT_TRUE(RunFoldersInTemp().isEmpty());
    EXPECT_FALSE(PathExists(data + QStringLiteral("/pwned")));
    EXPECT_FALSE(host.saving);
}

// Chunks spoken and encoded side by side give the very bytes of the run that takes them one at a
// time: each chunk is spoken by a fresh engine in a worker of its own, whatever runs beside it.
TEST(EndToEnd, SideBySideGivesTheBytesOfOneAtATime) {
    const QString data = MakeTempFolder(QStringLiteral("e2e side by side"));
    const QString workbook = CsvWorkbook(data, QStringLiteral("Stock.csv"), 110);
    const QString mp3 = data + QStringLiteral("/Stock.mp3");
    const int espeak = EspeakEnglish();
    for (const int voice : {espeak, -1}) {  // eSpeak NG, and the default voice (Flite)
        QList<QByteArray> made;
        for (const int atOnce : {1, 3}) {
            const DefaultRunStages program;
            StagesWith stages(program);
            stages.atOnce = atOnce;
            ScriptedDialogs dialogs;
            dialogs.expectMessage(DoneMessage(QStringList{}));
            FakeHost host;
            host.items = {workbook};
            host.voice = voice;
            host.speed = -10;  // three chunks
            RunConversion(host, stages);
            made << ReadFile(mp3);
            QFile::remove(mp3);
        }
        ASSERT_GT(CountMpegFrames(made[0]), 0) << "voice " << voice;
        EXPECT_TRUE(made[0] == made[1]) << "voice " << voice << ": " << made[0].size() << " and " << made[1].size()
                                        << " bytes";
    }
}

// A workbook with a formula the engine cannot calculate and no stored result still becomes an
// MP3 of the rest, and the closing message says so once, after "Done.".
TEST(EndToEnd, FormulasThatCannotBeCalculatedAreToldAfterDone) {
    const QString data = MakeTempFolder(QStringLiteral("formula data"));
    Xlsx xlsx;
    xlsx.sheets = {{"Sheet1",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c><c r=\"B1\"><f>A1*2</f><v></v></c>"
                    "<c r=\"C1\"><f>NOSUCH(A1)</f><v></v></c><c r=\"D1\"><f>C1+1</f></c></row></sheetData>",
                    ""}};
    const QString budget = xlsx.write(data + QStringLiteral("/Budget.xlsx"));
    const DefaultRunStages program;
    ScriptedDialogs dialogs;
    dialogs.expectMessage(DoneMessage(
        {}, {}, {}, {QStringLiteral("Budget.xlsx: 2 formulas could not be calculated and are not spoken")}));
    FakeHost host;
    host.items = {budget};
    host.voice = EspeakEnglish();
    RunConversion(host, program);
    EXPECT_GT(CountMpegFrames(ReadFile(data + QStringLiteral("/Budget.mp3"))), 0);
}
