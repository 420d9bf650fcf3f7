#include "conversion/chunking.h"
#include "common/paths.h"
#include "common/trap.h"
#include "conversion/speechtext.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using namespace tonalith;
using tonalith::testkit::ScriptedDialogs;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the gathered text into a fresh folder and returns its path.
QString GatheredFile(const QByteArray& content) {
    const QString path = testkit::MakeTempFolder(QStringLiteral("chunks")) + QStringLiteral("/output.txt");
    WriteBytesFile(content, path);
    return path;
}

QByteArray Lines(int count, const QByteArray& line) {
    QByteArray text;
    text.reserve(count * (line.size() + 1));
    for (int i = 0; i < count; ++i)
        text += line + '\n';
    return text;
}

// The number of lines in each chunk file, in order, for `count` chunks.
std::vector<int> LinesPerChunk(const QString& input, int count) {
    std::vector<int> result;
    for (int n = 1; n <= count; ++n)
        result.push_back(static_cast<int>(ReadAll(ChunkFileName(input, n)).count('\n')));
    return result;
}

}  // namespace

TEST(Chunking, LimitsFollowTheRate) {
    struct Case {
        int rate, lines, kilobytes;
    };
    for (const Case& c :
         {Case{-10, 50, 50}, Case{-3, 925, 365}, Case{-1, 1175, 455}, Case{0, 1300, 500}, Case{10, 1300, 500}}) {
        const ChunkLimits limits = ChunkLimitsForRate(c.rate);
        EXPECT_EQ(limits.lines, c.lines) << c.rate;
        EXPECT_EQ(limits.kilobytes, c.kilobytes) << c.rate;
    }
    EXPECT_EQ(ChunkFileName(QStringLiteral("/t/run/output.txt"), 7), QStringLiteral("/t/run/output007.txt"));
    EXPECT_EQ(ChunkFileName(QStringLiteral("/t/run/output.txt"), 1000), QStringLiteral("/t/run/output1000.txt"));
}

TEST(Chunking, CutsBetweenLinesAtTheLimits) {
    const QByteArray ten = "abcdefghij";
    const QByteArray wide(1100, 'x');
    // 1,100 characters of three bytes each: the size limit counts characters, not bytes.
    const QByteArray wideCjk = QString(1100, QChar(0x65E5)).toUtf8();
    struct Case {
        const char* name;
        QByteArray input;
        int rate;
        std::vector<int> lines;  // lines in each chunk file; the count is the result
    };
    const Case cases[] = {
        {"default limits", Lines(2600, ten), 0, {1299, 1299, 2}},
        {"ends exactly on a full chunk", Lines(1299, ten), 0, {1299, 0}},
        {"slowest rate, line limit", Lines(100, ten), -10, {49, 49, 2}},
        {"slowest rate, size limit", Lines(60, wide), -10, {47, 13}},
        {"size counted in characters", Lines(60, wideCjk), -10, {47, 13}},
        {"one line above the size limit", QByteArray(600000, 'a'), 0, {1, 0}},
        {"empty lines count against the line limit", Lines(60, ""), -10, {49, 11}},
        {"empty input", QByteArray(), 0, {0}},
        {"last line without a line break", "one\r\ntwo\r\nthree", 0, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = GatheredFile(c.input);
        const int result = CutTextFileFSO(input, c.rate);
        EXPECT_EQ(result, static_cast<int>(c.lines.size()));
        EXPECT_EQ(LinesPerChunk(input, result), c.lines);
        EXPECT_FALSE(PathExists(ChunkFileName(input, result + 1)));
        EXPECT_FALSE(PathExists(input)) << "the gathered file is deleted";
    }
}

TEST(Chunking, ChunkFilesHoldTheCleanedLines) {
    const QString input = GatheredFile(QByteArray("Caf\xc3\xa9 &#xa0;A&B\r\n\tTotal:\t1,234.50 \xe2\x82\xac\n") +
                                       QByteArray(600000, 'Z'));
    ASSERT_EQ(CutTextFileFSO(input, 0), 2);
    const QByteArray first = ReadAll(ChunkFileName(input, 1));
    EXPECT_EQ(first, QByteArray("caf\xc3\xa9 a b\ntotal\t1,234.50 \xe2\x82\xac\n") + QByteArray(600000, 'z') + '\n');
    EXPECT_EQ(ReadAll(ChunkFileName(input, 2)), QByteArray());
}

TEST(Chunking, TheThousandthChunk) {
    // 999 full chunks of 49 empty lines at the slowest rate; the thousandth is started empty.
    const QString input = GatheredFile(Lines(49 * 999, ""));
    EXPECT_EQ(CutTextFileFSO(input, -10), 1000);
    const QString folder = FolderOf(input);
    EXPECT_TRUE(PathExists(folder + QStringLiteral("output999.txt")));
    EXPECT_TRUE(PathExists(folder + QStringLiteral("output1000.txt")));
    EXPECT_EQ(QFile(folder + QStringLiteral("output1000.txt")).size(), 0);
}

TEST(Chunking, UnreadableInputIsReportedOnceAndLeavesOneEmptyChunk) {
    ScriptedDialogs dialogs;
    dialogs.expectMessage();
    const QString input = testkit::MakeTempFolder(QStringLiteral("chunks")) + QStringLiteral("/output.txt");
    EXPECT_EQ(CutTextFileFSO(input, 0), 1);
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("in Tonalith2021/08/31.Speak.CutTextFileFSO at line 120")))
        << shown[0].toStdString();
    EXPECT_TRUE(PathExists(ChunkFileName(input, 1)));
    EXPECT_EQ(QFile(ChunkFileName(input, 1)).size(), 0);
}

TEST(Chunking, AChunkFileThatCannotBeMadeIsReportedOnce) {
    ScriptedDialogs dialogs;
    dialogs.expectMessage();
    const QString input = GatheredFile(Lines(3000, "abc"));
    // A folder in the place of the second chunk file: its creation fails, for root too.
    ASSERT_TRUE(QDir().mkpath(ChunkFileName(input, 2)));
    EXPECT_EQ(CutTextFileFSO(input, 0), 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("at line 156")));
    EXPECT_EQ(LinesPerChunk(input, 1), std::vector<int>{1299});
}

TEST(SpeechText, PreparingALine) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Caf\xc3\xa9 &#xa0;A&B", "caf\xc3\xa9 a b"},  // reference removed, ampersand spaced
        {"x&#XA0;y", "x  xa0;y"},                      // the reference only in lower case
        {"&#x&#xa0;a0;", "  xa0;"},                    // one pass: what the removal joins stays
        {"&#xa0;&#xa0;", ""},
        {"\t\"(Q1)\"-<5%>", "  q1    5% "},
        {"Hello, World! Why? Yes; no.", "hello, world! why? yes; no."},
        {"\xe2\x80\x9cQuoted\xe2\x80\x9d \xe2\x80\x94 \xe2\x82\xac"
         "5 \xe2\x84\xa2",
         " quoted    \xe2\x82\xac"
         "5  "},                                                           // 1252 punctuation
        {"\xc5\xb8 \xc3\x9c \xc2\xa0 \xc2\x81", "\xc3\xbf \xc3\xbc    "},  // Y and U with dots, nbsp, code 129
        {"\xce\xa9mega \xe6\x97\xa5\xe6\x9c\xac",
         "\xcf\x89mega \xe6\x97\xa5\xe6\x9c\xac"},  // outside 1252: lower-cased, kept
        {"\xc8\xba", "\xe2\xb1\xa5"},               // lower-casing that grows from two bytes to three
        {"\xe2\x84\xaa"
         "elvin",
         "kelvin"},  // the Kelvin sign lower-cases to an ASCII k
        {"a\xff"
         "b\xc3"
         "c\xed\xa0\x80"
         "d",
         "a b c   d"},                                                   // stray bytes, cut sequence, surrogate
        {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},                      // four-byte characters pass
        {"bell\x07ring\x1f \xc2\x85next\xc2\x9f", "bell ring   next "},  // C0 and C1 controls
        {"", ""},
    };
    // Every ASCII character on its own: kept ones lower-cased, all others one space; a tab is
    // a boundary between two empty cells, which says nothing.
    std::string out = "left over";
    for (int c = 0; c < 128; ++c) {
        const bool kept = std::isalnum(c) || std::string_view(" .,?!;").find(char(c)) != std::string_view::npos;
        const char ch = static_cast<char>(c);
        PrepareSpeechLine(std::string_view(&ch, 1), out);
        EXPECT_EQ(out, c == '\t' ? std::string() : std::string(1, kept ? char(std::tolower(c)) : ' ')) << c;
    }
    for (const Case& c : cases) {
        const std::string_view in(c.in);
        const size_t characters = PrepareSpeechLine(in, out);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(characters, static_cast<size_t>(QString::fromUtf8(out.data(), qsizetype(out.size())).toUcs4().size()))
            << c.in;
    }
}

TEST(SpeechText, CleaningKeepsLengthAndCase) {
    EXPECT_EQ(CleanSpeechText(QStringLiteral("Caf\u00e9 A&B &#xa0;")), QStringLiteral("Caf\u00e9 A B   xa0;"));
    EXPECT_EQ(CleanSpeechText(QStringLiteral("\u0391\u03b2 \u65e5 \u2014 \u00ff")),
              QStringLiteral("\u0391\u03b2 \u65e5   \u00ff"));
    EXPECT_EQ(CleanSpeechText(std::string_view("Tab\there\r\n")), std::string("Tab here  "));
    EXPECT_EQ(CleanSpeechText(QString()), QString());
}

TEST(SpeechText, KeepsWhatAnAmountOrAWordMeans) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // A household budget row: the cells are tab-separated, and stay so.
        {"Rent\t-500\t-5%\t(1,234.00)\t\xe2\x82\xac"
         "12\tCaf\xc3\xa9",
         "rent\t-500\t-5%\t-1,234.00\t\xe2\x82\xac"
         "12\tcaf\xc3\xa9"},
        // Blank cells, cells that clean to nothing and the spaces around a boundary make no
        // boundary of their own; nothing comes before the first cell or after the last.
        {"\t\tPens \t\t \t-\t 2\t250\t\t", "pens\t2\t250"},
        {"\t", ""},
        // Minus signs: at the start, after a tab or a space after another number, before a decimal
        // point or a currency sign, after a currency sign or a bracket.
        {"-0.25\t1200\t-500 1200 -500", "-0.25\t1200\t-500 1200 -500"},
        {"-.5 -$12 $-12 =-3", "-.5 -$12 $-12  -3"},
        // Accounting negatives fill their cell, maybe with spaces around; the bracket closing them
        // becomes a space.
        {"($12)\t  (1,234.00)  \t(5%)\t(12 \xe2\x82\xac)", "-$12\t-1,234.00\t-5%\t-12 \xe2\x82\xac "},
        // Percent and currency signs next to a number, a space between or not.
        {"5% 5 % 12\xc2\xa2 12 \xc2\xa3 \xc2\xa5 3 \xe2\x82\xac"
         "1",
         "5% 5 % 12\xc2\xa2 12 \xc2\xa3 \xc2\xa5 3 \xe2\x82\xac"
         "1"},
        // Letters of the code page, lower-cased, and its signs of times and division spaced.
        {"\xc3\x80\xc3\x9e\xc3\x9f \xc5\xa0\xc5\x92\xc5\xbd\xc5\xb8 \xc2\xaa\xc2\xb5 \xc3\x97 \xc3\xb7 \xcb\x86",
         "\xc3\xa0\xc3\xbe\xc3\x9f \xc5\xa1\xc5\x93\xc5\xbe\xc3\xbf \xc2\xaa\xc2\xb5      "},
        // Still spaces: hyphens in dates, words and ranges, brackets around words or inside text,
        // a bracket left open, quotes, signs next to no number, tabs.
        {"2024-03-05 well-known x-5 1-2 e-mail", "2024 03 05 well known x 5 1 2 e mail"},
        {"Apples (12)\t(Q1)\t(1,234.00\t( 12 )", "apples  12\tq1\t1,234.00\t12  "},
        {"\"quoted\" 'too' - 5 -x $ x% \xe2\x82\xac \xc2\xa2", " quoted   too    5  x   x     "},
        // A colon that ends a word inside a cell is a pause, heard as a comma; one in a time, at
        // the cell's end or on its own is a space.
        {"Rent: Amount, 1,200\tTotal:\t14:05 at 9:30 : x", "rent, amount, 1,200\ttotal\t14 05 at 9 30   x"},
    };
    std::string out;
    for (const auto& c : cases) {
        const size_t characters = PrepareSpeechLine(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(characters, static_cast<size_t>(QString::fromUtf8(out.data(), qsizetype(out.size())).toUcs4().size()))
            << c.in;
    }
}
