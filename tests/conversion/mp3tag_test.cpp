// The tag in front of every MP3, read back with an independent reader: what players show, the
// program's mark, and one chapter per sheet at the time its first line is heard.

#include "common/paths.h"
#include "conversion/conversionrun.h"
#include "conversion/id3tag.h"
#include "runkit.h"
#include "support/id3reader.h"
#include "support/scripteddialogs.h"
#include "support/standinspeech.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

// Each element becomes a string; a value that is not an array gives an empty list, and an element
// that is not a string gives an empty string.
QStringList Strings(const QJsonValue& array) {
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list << value.toString();
    return list;
}

// The frame ids of the keys, once each ("CHAP:chp0" counts as "CHAP").
QStringList FrameIds(const QJsonObject& tag) {
    // Ids keep the order of their first key, so the comparison in the first test also checks the
    // order in which the reader lists its keys.
    QStringList ids;
    for (const QString& key : Strings(tag[QStringLiteral("keys")]))
        if (!ids.contains(key.left(4)))
            ids << key.left(4);
    return ids;
}

// The file holds only the tag bytes, with no audio frames after them, which is enough for the
// reader to parse the tag.
QString WriteTag(const TagContent& content) {
    const QString path = MakeTempFolder(QStringLiteral("tag")) + QStringLiteral("/Book.mp3");
    WriteBytesFile(Id3Tag(content), path);
    return path;
}

// One single-cell row per line: Rows("income", 30) gives "income 0" through "income 29", so a
// sheet of it fills exactly 30 lines of text.
std::string Rows(const char* word, int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({std::string(word) + " " + std::to_string(i)});
    return RowsBody(rows);
}

}  // namespace

// Non-ASCII text (CJK in the title, an accented letter in the album, an umlaut and an en dash in a
// chapter title) must come back unchanged. The chapters tile 0 to 93500 ms, and the last one ends
// at lengthMs.
TEST(Mp3Tag, EveryFrameAsAPlayerReadsIt) {
    TagContent content;
    content.title = QStringLiteral("Budget \u65e5\u672c");
    content.artist = QStringLiteral("Slt - English (America), female - Flite");
    content.album = QStringLiteral("Caf\u00e9 reports");
    content.encoderSettings = QStringLiteral("Tonalith 0.1.0, LAME 3.100 -h");
    content.lengthMs = 93500;
    content.chapters = {{QStringLiteral("Income"), 0, 1000},
                        {QStringLiteral("\u00dcbersicht \u2013 2024"), 1000, 60000},
                        {QStringLiteral("Notes"), 60000, 93500}};
    const QJsonObject tag = ReadTagWithMutagen(WriteTag(content));
    // Stops at once on a reader error, because every later lookup would read an empty object; the
    // reader's message is printed.
    ASSERT_FALSE(tag.contains(QStringLiteral("error"))) << tag[QStringLiteral("error")].toString().toStdString();

    // The tag must be ID3 version 2.3.0.
    EXPECT_EQ(tag[QStringLiteral("version")].toArray(), (QJsonArray{2, 3, 0}));
    EXPECT_EQ(FrameIds(tag), (QStringList{"CHAP", "CTOC", "PRIV", "TALB", "TIT2", "TLEN", "TPE1", "TSSE"}));
    EXPECT_EQ(tag[QStringLiteral("TIT2")].toString(), content.title);
    EXPECT_EQ(tag[QStringLiteral("TPE1")].toString(), content.artist);
    EXPECT_EQ(tag[QStringLiteral("TALB")].toString(), content.album);
    EXPECT_EQ(tag[QStringLiteral("TSSE")].toString(), content.encoderSettings);
    // The length is a text frame holding milliseconds as a decimal string.
    EXPECT_EQ(tag[QStringLiteral("TLEN")].toString(), QStringLiteral("93500"));
    // A single private frame whose owner and data are both shown as text.
    EXPECT_EQ(tag[QStringLiteral("PRIV")].toArray(), (QJsonArray{QJsonArray{"Tonalith", "made by Tonalith"}}));

    const QJsonArray tables = tag[QStringLiteral("CTOC")].toArray();
    ASSERT_EQ(tables.size(), 1);
    // Flag value 3 is the top-level bit (2, also used to pick the top table below) plus the
    // ordered bit (1).
    EXPECT_EQ(tables[0][QStringLiteral("flags")].toInt(), 3) << "top level, ordered";
    EXPECT_EQ(Strings(tables[0][QStringLiteral("children")]), (QStringList{"chp0", "chp1", "chp2"}));
    const QJsonArray chapters = tag[QStringLiteral("CHAP")].toArray();
    ASSERT_EQ(chapters.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Ids are numbered from 0 in chapter order, so chapter i is chp<i> with the title and
        // bounds given for it.
        EXPECT_EQ(chapters[i][QStringLiteral("id")].toString(), QStringLiteral("chp%1").arg(i));
        EXPECT_EQ(chapters[i][QStringLiteral("title")].toString(), content.chapters[i].title);
        EXPECT_EQ(chapters[i][QStringLiteral("start")].toInt(), int(content.chapters[i].startMs));
        EXPECT_EQ(chapters[i][QStringLiteral("end")].toInt(), int(content.chapters[i].endMs));
    }
}

// 300 chapters are more than one table of contents lists here, so the children are expected to be
// split over child tables under one top-level table. A tag with no content at all checks the
// opposite end.
TEST(Mp3Tag, MoreSheetsThanOneTableHoldsAndNoChaptersAtAll) {
    TagContent many;
    // Chapter i runs from i*10 to i*10+10 ms; for example, Sheet300 runs from 2990 to 3000 ms.
    for (uint32_t i = 0; i < 300; ++i)
        many.chapters.push_back({QStringLiteral("Sheet%1").arg(i + 1), i * 10, i * 10 + 10});
    const QJsonObject tag = ReadTagWithMutagen(WriteTag(many));
    ASSERT_FALSE(tag.contains(QStringLiteral("error"))) << tag[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(tag[QStringLiteral("CHAP")].toArray().size(), 300);
    QStringList order;
    QString top;
    // The table with the top-level bit gives the top list; the other tables' children are appended
    // in the order the reader returns them, so the checks below need toc1 to be listed before
    // toc2.
    for (const QJsonValue& table : tag[QStringLiteral("CTOC")].toArray()) {
        if (table[QStringLiteral("flags")].toInt() & 2)
            top = Strings(table[QStringLiteral("children")]).join(QLatin1Char(','));
        else
            order += Strings(table[QStringLiteral("children")]);
    }
    EXPECT_EQ(top, QStringLiteral("toc1,toc2"));
    ASSERT_EQ(order.size(), 300);
    EXPECT_EQ(order.first(), QStringLiteral("chp0"));
    EXPECT_EQ(order.last(), QStringLiteral("chp299"));

    // Empty content keeps only the program's private frame: no empty text frame, no TLEN for a
    // zero length, and no chapter table without chapters.
    const QJsonObject bare = ReadTagWithMutagen(WriteTag(TagContent{}));
    EXPECT_EQ(FrameIds(bare), QStringList{"PRIV"}) << "no empty text frames";
}

// A three-sheet workbook (and an empty sheet between) through the real extraction, chunking and
// lame, spoken by a stand-in voice that gives every line the same number of samples: each
// chapter starts where its first line is heard, within one MPEG frame.
TEST(Mp3Tag, ChaptersStartWhereTheirSheetsAreHeard) {
    StandInSpeech speech;
    constexpr int LinesPerChunkAtSlowest = 49;
    // 576 samples per frame at 22050 Hz, about 26.12 ms per frame.
    constexpr double FrameMs = 576 * 1000.0 / 22050;
    // 1105 samples, about 50.11 ms, before the first line's sound in each chunk.
    constexpr int Lead = 576 + 529;  // the encoder's delay and the decoder's
    const QString data = MakeTempFolder(QStringLiteral("Quarter reports"));
    Xlsx xlsx;
    // The text runs Income 0-29, Costs 30-69 and Summary 70-114; the empty sheet adds no line. 115
    // lines at 49 per chunk make parts of 49, 49 and 17 lines, the three parts expected below.
    xlsx.sheets = {{"Income", Rows("income", 30), ""},
                   {"Empty", RowsBody({}), ""},
                   {"Costs", Rows("cost", 40), ""},
                   {"Summary", Rows("total", 45), ""}};
    const QString book = xlsx.write(data + QStringLiteral("/Budget.xlsx"));
    // Only the spoken sheets, since the empty one has no chapter.
    const struct {
        const char* title;
        int line;  // its first line in the workbook's text
    } sheets[] = {{"Income", 0}, {"Costs", 30}, {"Summary", 70}};

    for (const int rate : {0, -10}) {  // one chunk; chunks of 49 lines
        SCOPED_TRACE(rate);
        QList<int> partFrames;
        const DefaultRunStages program;
        StagesWith stages(program);
        // Each part's frame count is recorded in part order before the real join, so a chapter
        // start in a later chunk can add the length of every chunk before it. At rate 0 the single
        // chunk is never joined.
        stages.onJoin = [&](const QStringList& parts, FinalFile& output) {
            for (const QString& part : parts)
                partFrames << CountMpegFrames(ReadFile(part));
            program.join(parts, output);
        };
        ScriptedDialogs dialogs;
        dialogs.expectMessage(DoneMessage(QStringList{}));
        FakeHost host;
        host.items = {book};
        host.voice = 1;
        host.speed = rate;
        RunConversion(host, stages);

        const QString mp3 = data + QStringLiteral("/Budget.mp3");
        ASSERT_EQ(host.made().size(), 1u);
        EXPECT_EQ(host.made()[0].mp3Path, mp3);
        const QJsonObject tag = ReadTagWithMutagen(mp3);
        ASSERT_FALSE(tag.contains(QStringLiteral("error"))) << tag[QStringLiteral("error")].toString().toStdString();
        EXPECT_EQ(tag[QStringLiteral("TIT2")].toString(), QStringLiteral("Budget"));
        EXPECT_EQ(tag[QStringLiteral("TPE1")].toString(), QStringLiteral("Beta"));
        // The album is the name of the folder holding the workbook.
        EXPECT_EQ(tag[QStringLiteral("TALB")].toString(), FileNameOf(data));
        EXPECT_TRUE(tag[QStringLiteral("TSSE")].toString().contains(QStringLiteral("Tonalith")));
        EXPECT_TRUE(tag[QStringLiteral("TSSE")].toString().contains(QStringLiteral("LAME")));
        EXPECT_EQ(tag[QStringLiteral("PRIV")].toArray()[0].toArray()[0].toString(), QStringLiteral("Tonalith"));
        const int frames = CountMpegFrames(ReadFile(mp3));
        // The stored length must be within 1 ms of the frames actually in the file times the frame
        // length.
        EXPECT_NEAR(tag[QStringLiteral("TLEN")].toString().toDouble(), frames * FrameMs, 1.0);
        EXPECT_EQ(partFrames.size(), rate == 0 ? 0 : 3);

        const QJsonArray chapters = tag[QStringLiteral("CHAP")].toArray();
        ASSERT_EQ(chapters.size(), 3);
        EXPECT_EQ(host.made()[0].chapters.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(sheets[i].title);
            const int chunk = rate == 0 ? 0 : sheets[i].line / LinesPerChunkAtSlowest;
            const int line = rate == 0 ? sheets[i].line : sheets[i].line % LinesPerChunkAtSlowest;
            // Worked for Summary at rate -10: (1105 + 21 × SamplesPerLine) × 1000 / 22050 ms, plus
            // partFrames[0] × FrameMs for chunk 0, which comes before it.
            double expectedMs = (Lead + line * StandInBackend::SamplesPerLine) * 1000.0 / 22050;
            for (int before = 0; before < chunk; ++before)
                expectedMs += partFrames.value(before) * FrameMs;
            if (i == 0)
                expectedMs = 0;  // the first chapter holds the start of the file
            EXPECT_EQ(chapters[i][QStringLiteral("title")].toString(), QLatin1String(sheets[i].title));
            EXPECT_NEAR(chapters[i][QStringLiteral("start")].toDouble(), expectedMs, FrameMs);
            // The run's report must carry the same start the tag holds.
            EXPECT_EQ(host.made()[0].chapters[i].startMs, uint32_t(chapters[i][QStringLiteral("start")].toInt()));
            // Chapters tile the file: each one ends exactly where the next begins, and the last
            // one ends at the stored length.
            const double end = i < 2 ? chapters[i + 1][QStringLiteral("start")].toDouble()
                                     : tag[QStringLiteral("TLEN")].toString().toDouble();
            EXPECT_EQ(chapters[i][QStringLiteral("end")].toDouble(), end);
        }
    }
}
