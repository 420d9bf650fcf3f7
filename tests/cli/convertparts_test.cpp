// The converter's own logic, in process: its command line, the voice it picks, how it words
// messages, its progress estimates and how the progress block is redrawn.
#include "cli/clicommands.h"
#include "cli/console.h"
#include "cli/consoledialogs.h"
#include "cli/convertcommand.h"
#include "cli/convertoptions.h"
#include "cli/progress.h"
#include "cli/voices.h"
#include "common/settings.h"
#include "common/trap.h"
#include "spreadsheet/workbookfailure.h"
#include "support/testenv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace tonalith::cli {
namespace {

// Both spellings "--option value" and "--option=value" are read here; the "=" form lets
// "--rate=-4" carry a negative number. The trailing "/./" on the folder is cleaned away, "Table"
// in any case maps to AsTable, and everything after "--" is a path, even "--odd.csv".
TEST(ConvertOptions, ValuesAndDefaults) {
    const QString folder = testkit::MakeTempFolder();
    QString error;
    const auto options =
        ParseConvertOptions({"--voice", "en-gb", "--rate=-4", "--volume", "80", "--jobs", "3", "--output-dir",
                             folder + "/./", "-q", "-v", "--reading", "Table", "a.xlsx", "--", "--odd.csv"},
                            &error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->voice, QStringLiteral("en-gb"));
    EXPECT_EQ(options->rate, -4);
    EXPECT_EQ(options->volume, 80);
    EXPECT_EQ(options->jobs, 3);
    EXPECT_EQ(options->reading, SheetReading::AsTable);
    EXPECT_EQ(options->outputDir, folder);
    EXPECT_TRUE(options->quiet);
    EXPECT_TRUE(options->verbose);
    EXPECT_EQ(options->paths, QStringList({"a.xlsx", "--odd.csv"}));

    const auto plain = ParseConvertOptions({"b.csv"}, &error);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->voice || plain->rate || plain->volume || plain->reading);  // the stored choices apply
    EXPECT_FALSE(plain->verbose);
    EXPECT_TRUE(plain->outputDir.isEmpty());
    // The default worker count is not fixed by the test, only that it is at least one.
    EXPECT_GE(plain->jobs, 1);
}

// Every argument list here must be refused, and the error must contain the given fragment; the
// joined arguments are printed so a failure shows which case broke.
TEST(ConvertOptions, MistakesSayWhat) {
    struct Case {
        QStringList arguments;
        const char* says;
    };
    // These cases pin the limits: rate -10 to 10, volume 0 to 100, and jobs at least 1. An option
    // with no value is refused even as the last argument, and a blank voice is refused. A file or
    // an empty string is not a folder, and reading accepts only table or rows.
    const std::vector<Case> cases = {
        {{}, "needs at least one workbook"},
        {{"--quiet"}, "needs at least one workbook"},
        {{"--rate", "11", "a.csv"}, "--rate takes a whole number from -10 to 10"},
        {{"--rate", "fast", "a.csv"}, "not \"fast\""},
        {{"--volume=-1", "a.csv"}, "--volume takes a whole number from 0 to 100"},
        {{"--jobs", "0", "a.csv"}, "--jobs takes"},
        {{"a.csv", "--rate"}, "--rate needs a value"},
        {{"--voice", " ", "a.csv"}, "--voice needs"},
        {{"--output-dir", "/etc/hostname", "a.csv"}, "is not a folder"},
        {{"--output-dir", "", "a.csv"}, "is not a folder"},
        {{"--speed", "3", "a.csv"}, "does not know the option --speed"},
        {{"--reading=columns", "a.csv"}, "--reading takes table or rows, not \"columns\""},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ParseConvertOptions(c.arguments, &error)) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

// Each of the eight convert options must appear in the help in a full "tonalith-cli convert
// --option" example, not just in the option list.
TEST(ConvertOptions, HelpShowsEveryOptionWithAnExample) {
    const QString help = ConvertHelp();
    for (const char* option :
         {"--voice", "--rate", "--volume", "--output-dir", "--reading", "--jobs", "--quiet", "--verbose"})
        EXPECT_TRUE(help.contains(QStringLiteral("tonalith-cli convert %1").arg(QLatin1String(option)))) << option;
}

// A number answer picks by position in the list, and an out-of-range number gives the valid range.
// A name answer is matched without regard to case, either as the whole name or as a piece such as
// "EN-GB". An answer that fits two names lists the candidates rather than picking one.
TEST(Voices, FoundByNumberOrName) {
    const QStringList names = {"Slt - English (America), female - Flite", "English (Great Britain) - en-gb - eSpeak NG",
                               "English (America) - en-us - eSpeak NG", "German - de - eSpeak NG"};
    struct Case {
        QString answer;
        // FindVoice returns an empty optional when nothing is found; value_or(-1) turns that into
        // -1 for the comparison.
        int voice;  // -1: none
        const char* says;
    };
    const std::vector<Case> cases = {
        {"0", 0, ""},
        {"3", 3, ""},
        {"4", -1, "there is no voice 4; the voices are numbered 0 to 3"},
        {"-1", -1, "there is no voice -1"},
        {"german - de - espeak ng", 3, ""},
        {"EN-GB", 1, ""},
        {"english (america)", -1, "names 2 voices: 0 Slt"},
        {"klingon", -1, "no voice is called \"klingon\""},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<int> found = FindVoice(c.answer, names, &error);
        EXPECT_EQ(found.value_or(-1), c.voice) << c.answer.toStdString();
        // An empty fragment is contained in any string, so the cases that find a voice check only
        // the index, not the error text.
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

// StoredSpeechChoice reads the saved voice position, voice name, volume and rate against the
// voices Alpha, Beta and Gamma. With nothing stored it gives voice 0, volume 100 and rate -3. A
// volume of 101 or a rate of -11 falls back to those defaults, and a stored name that matches wins
// over the stored position.
TEST(Voices, StoredChoicesAreTheWindows) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> stored;
        int voice, volume, rate;
    };
    const std::vector<Case> cases = {
        {{}, 0, 100, -3},
        {{{"Combo1", "2"}, {"Volume Level", "40"}, {"Speech Rate", "7"}}, 2, 40, 7},
        {{{"Combo1", "3"}}, -1, 100, -3},  // past the list: nothing selected, the default voice
        {{{"Combo1", "-1"}}, -1, 100, -3},
        {{{"Volume Level", "101"}, {"Speech Rate", "-11"}}, 0, 100, -3},
        {{{"Combo1", "99999999"}, {"Speech Rate", "x"}}, -1, 100, 0},  // unreadable; no number reads 0
        {{{"Combo1", "0"}, {"Combo1 Name", "Gamma"}}, 2, 100, -3},     // by name, as the window selects
        {{{"Combo1", "1"}, {"Combo1 Name", "Delta"}}, 1, 100, -3},     // a voice gone: the position
    };
    for (const Case& c : cases) {
        // Each case starts from empty settings so values saved by an earlier case cannot leak in;
        // the final clear keeps them out of other tests.
        testkit::ClearSettings();
        for (const auto& [key, value] : c.stored)
            SaveSetting(QLatin1String(key), QLatin1String(value));
        const SpeechChoice choice = StoredSpeechChoice({"Alpha", "Beta", "Gamma"});
        EXPECT_EQ(choice.voiceIndex, c.voice);
        EXPECT_EQ(choice.volume, c.volume);
        EXPECT_EQ(choice.rate, c.rate);
    }
    testkit::ClearSettings();
}

TEST(ConsoleMessages, OneLineEach) {
    EXPECT_EQ(
        MessageLine(ErrorReportText(QStringLiteral("Book.xlsx cannot be read"), Literal::ReturnDocumentString, 100),
                    QString::fromLatin1(ErrorReportTitle)),
        QStringLiteral("Book.xlsx cannot be read (in Tonalith2021/08/31.Excel1.ReturnDocumentString at line 100)"));
    EXPECT_EQ(
        MessageLine(ErrorReportText(QStringLiteral("Book.xlsx cannot be read"), Literal::ReturnDocumentString, 100),
                    QString::fromLatin1(ErrorReportTitle), false),
        QStringLiteral("Book.xlsx cannot be read"));
    EXPECT_EQ(
        MessageLine(QStringLiteral("Class not registered\r\rPlease try another voice."), QStringLiteral("Tonalith")),
        QStringLiteral("Class not registered Please try another voice."));

    // A message about a workbook is kept for its outcome.
    std::ostringstream err, out;
    // The false flag gives a console that draws no progress block, as the end of the ConsoleBlock
    // test shows.
    Console console(err, out, false);
    ConsoleDialogs dialogs(console);
    const auto context = std::make_shared<WorkbookContext>(QStringLiteral("/data/Book.xlsx"));
    {
        // While the scope holds the workbook context, dialogs print nothing. Each message is
        // recorded against the workbook instead: an Ok message answers Ok, a Yes/No question
        // answers No, and an input prompt returns nothing.
        const ScopedWorkContext scope(context);
        EXPECT_EQ(dialogs.message(QStringLiteral("first\r\nproblem"), QStringLiteral("T"), MessageButtons::Ok,
                                  MessageIcon::None),
                  MessageAnswer::Ok);
        EXPECT_EQ(
            dialogs.message(QStringLiteral("Go on?"), QStringLiteral("T"), MessageButtons::YesNo, MessageIcon::None),
            MessageAnswer::No);
        EXPECT_FALSE(dialogs.input(QStringLiteral("Name?"), QStringLiteral("T"), QStringLiteral("x")));
    }
    // Each recorded problem is folded to one line, and the answer the console gave on its own is
    // noted after the text.
    EXPECT_EQ(context->problems(),
              QStringList({"first problem", "Go on? (answered No)", "Name? (cancelled: nothing is typed in here)"}));
    EXPECT_EQ(err.str(), "");
    // Once the scope has ended there is no workbook to keep the message for, so it goes to stderr
    // with the tool's prefix.
    dialogs.message(QStringLiteral("no workbook\rhere"), QStringLiteral("T"), MessageButtons::Ok, MessageIcon::None);
    EXPECT_EQ(err.str(), "tonalith-cli: no workbook here\n");
}

// A reader's failure carries its reason apart from the file it names, for a line that names
// the file already: nothing has to cut the reason out of the sentence.
TEST(ConsoleMessages, AWorkbookFailureCarriesItsReasonApart) {
    const QString book = QStringLiteral("/data/Budget.xlsx");
    const struct {
        const char* reason;
        const char* bare;
    } cases[] = {
        {"it is password-protected.", "it is password-protected"},
        {"the file is damaged (no end of central directory).", "the file is damaged (no end of central directory)"},
        {"it is a web page. Save it as .xlsx first.", "it is a web page. Save it as .xlsx first."},
    };
    // description() joins the file and reason with " cannot be read: ". reason() drops the final
    // full stop of a one-sentence reason but keeps it when the reason holds two sentences, as in
    // the web-page case.
    for (const auto& c : cases) {
        const Failure failure = WorkbookFailure(book, QString::fromUtf8(c.reason));
        EXPECT_EQ(failure.description(), book + QStringLiteral(" cannot be read: ") + QString::fromUtf8(c.reason));
        EXPECT_EQ(failure.reason(), QString::fromUtf8(c.bare)) << c.reason;
    }
    // A Failure made from plain text returns that text unchanged as its reason.
    EXPECT_EQ(Failure(QStringLiteral("Class not registered")).reason(), QStringLiteral("Class not registered"));
}

TEST(ConsoleBlock, RedrawnInPlaceBelowTheLines) {
    std::ostringstream err, out;
    // The true flag turns on block drawing, and 20 is the width block lines are cut to, ending in
    // an ellipsis. Each erase is "\r", a move up two lines for the two block lines, and a clear to
    // the end of the screen, using the usual ANSI sequences.
    Console console(err, out, true, 20);
    console.setBlock({QStringLiteral("overall"), QStringLiteral("a book with a long name")});
    console.line(QStringLiteral("a message"));
    // Output goes to the out stream, yet the block on err is still erased and redrawn around it,
    // so the path prints above the block.
    console.output(QStringLiteral("/out/Book.mp3"));
    console.clearBlock();
    const std::string expected =
        "overall\na book with a long\xE2\x80\xA6\n"  // cut to the width
        "\r\x1b[2A\x1b[J"
        "tonalith-cli: a message\noverall\na book with a long\xE2\x80\xA6\n"
        "\r\x1b[2A\x1b[J"
        "overall\na book with a long\xE2\x80\xA6\n"  // stdout's line went above
        "\r\x1b[2A\x1b[J";
    EXPECT_EQ(err.str(), expected);
    EXPECT_EQ(out.str(), "/out/Book.mp3\n");

    std::ostringstream plainErr;
    // Without block drawing, setBlock shows nothing and lines are written plainly with the prefix.
    Console plain(plainErr, out, false);
    plain.setBlock({QStringLiteral("never drawn")});
    plain.line(QStringLiteral("only lines"));
    EXPECT_EQ(plainErr.str(), "tonalith-cli: only lines\n");
}

// A workbook whose chunks differ a hundredfold in length, spoken and encoded at a fixed speed per
// character on a clock of the test's own: from a tenth of the way on, the time left is within a
// quarter of the time that really remains. An estimate by counts of chunks is far off here.
TEST(Progress, TimeLeftFollowsTheTextNotTheChunks) {
    const QList<qint64> chunks{300, 24000, 150, 9000, 600, 30000, 1200, 18000, 90, 12000};
    constexpr double SpeakMsPerChar = 0.4, EncodeMsPerChar = 1.2;
    for (const int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        // Only one workbook is given; the 200000 is its figure before chunking, and it does not
        // match the 95,340 characters of the chunks.
        BatchProgress progress({"long.xlsx"}, {200000}, 0);
        // What the run tells, in the order of its clock: one worker speaks and encodes each chunk
        // in turn; with two, chunk k+1 is spoken while chunk k is encoded.
        std::vector<std::pair<qint64, std::function<void()>>> events;
        events.push_back({0, [&] { progress.reading(0, 0); }});
        events.push_back({300, [&] { progress.chunked(0, chunks, 300); }});
        qint64 speaker = 300, encoder = 300;
        for (int k = 1; k <= chunks.size(); ++k) {
            const qint64 chars = chunks[k - 1];
            // With one worker, chunk 1 (300 characters) is spoken from 300 to 420 ms and encoded
            // from 420 to 780 ms, and chunk 2 starts speaking at 780. With two workers, chunk 2
            // starts speaking at 420 while chunk 1 is still being encoded.
            const qint64 spokenAt = speaker + static_cast<qint64>(chars * SpeakMsPerChar);
            // The times are captured by value because speaker and encoder move on before the
            // events run.
            events.push_back({speaker, [&progress, k, at = speaker] { progress.speaking(0, k, at); }});
            events.push_back({spokenAt, [&progress, k, spokenAt] { progress.spoken(0, k, spokenAt); }});
            const qint64 encodingAt = std::max(spokenAt, encoder);
            encoder = encodingAt + static_cast<qint64>(chars * EncodeMsPerChar);
            events.push_back({encodingAt, [&progress, k, encodingAt] { progress.encoding(0, k, encodingAt); }});
            events.push_back({encoder, [&progress, k, at = encoder] { progress.encoded(0, k, at); }});
            speaker = workers == 1 ? encoder : std::max(spokenAt, encodingAt);
        }
        const qint64 end = encoder + 1500;
        events.push_back({encoder, [&progress, at = encoder] { progress.joining(0, at); }});
        events.push_back({end, [&progress, end] { progress.finished(0, true, end); }});
        // A stable sort keeps the push order among events at the same millisecond, so spoken comes
        // before encoding, and the last encoded before joining.
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

        size_t next = 0;
        // The clock steps by 250 ms and fires every event due by then. The estimate is checked
        // only between a tenth and nine tenths of the run, with a tolerance of a quarter of the
        // time really left.
        for (qint64 now = 0; now < end; now += 250) {
            for (; next < events.size() && events[next].first <= now; ++next)
                events[next].second();
            if (now < end / 10 || now > end * 9 / 10)
                continue;
            const double left = progress.overallSecondsLeft(now);
            const double really = (end - now) / 1000.0;
            ASSERT_NEAR(left, really, really / 4) << "at " << now << " ms of " << end;
        }
    }
}

TEST(Progress, SharesAndTimeLeft) {
    BatchProgress progress({"a.csv", "b.csv"}, {1000, 1000}, 0);
    EXPECT_EQ(progress.overallShare(0), 0);
    // Before any work there is no rate to go by, so the time left is -1, meaning unknown.
    EXPECT_EQ(progress.overallSecondsLeft(0), -1);

    progress.reading(0, 0);
    progress.chunked(0, {600, 400}, 1000);
    // Both chunks are spoken at once; the first is then encoded.
    progress.speaking(0, 1, 1000);
    progress.speaking(0, 2, 1000);
    // In the lines, index 0 is the overall bar and index 1 is the first workbook's line.
    EXPECT_TRUE(progress.lines(1500)[1].endsWith(QStringLiteral("a.csv: speaking parts 1, 2 of 2")))
        << progress.lines(1500)[1].toStdString();
    progress.spoken(0, 1, 2000);  // 600 characters spoken in 1 s
    progress.encoding(0, 1, 2000);
    EXPECT_TRUE(progress.lines(2500)[1].contains(QStringLiteral("a.csv: speaking part 2 and encoding part 1 of 2")))
        << progress.lines(2500)[1].toStdString();
    progress.encoded(0, 1, 6000);  // and encoded in 4 s
    // The second chunk has been speaking for 5 s: past its measured length, so held below its end.
    const double portion = (1.0 / 600) / (1.0 / 600 + 4.0 / 600);
    // Reading and chunking count for 3%, and the characters of the chunks for 94%. Speaking takes
    // 1/600 s per character and encoding 4/600 s, so speaking is 0.2 of a chunk. That would be
    // 0.67 s for chunk 2's 400 characters, but 5 s have passed, so it is held at 95%: 0.03 + 0.94
    // × (600 + 76) / 1000 ≈ 0.665.
    EXPECT_NEAR(progress.share(0, 6000), 0.03 + 0.94 * (600 + 400 * portion * 0.95) / 1000, 1e-9);
    progress.spoken(0, 2, 6000);  // 1,000 characters spoken in 6 s of worker time
    const double measured = (6.0 / 1000) / (6.0 / 1000 + 4.0 / 600);
    // With the speaking time now measured, its part of a chunk becomes 0.006 / (0.006 + 0.00667) ≈
    // 0.474.
    EXPECT_NEAR(progress.share(0, 6000), 0.03 + 0.94 * (600 + 400 * measured) / 1000, 1e-9);
    progress.encoding(0, 2, 6000);
    // A third of the way through encoding the second chunk by the measured speed (150/s).
    EXPECT_NEAR(progress.share(0, 6000 + 889), 0.03 + 0.94 * (600 + 400 * (measured + (1 - measured) * 0.3334)) / 1000,
                1e-3);
    EXPECT_GT(progress.secondsLeft(0, 6000), 0);
    EXPECT_EQ(progress.secondsLeft(1, 6000), -1);  // not started

    progress.reading(1, 6000);
    progress.chunked(1, {500}, 6100);  // no worker free yet
    const QStringList lines = progress.lines(6200);
    ASSERT_EQ(lines.size(), 3);
    // Encoding began at 6000 and needs about 2.67 s, so at 6200 about 2.47 s remain, shown as
    // 0:02.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("a.csv: encoding part 2 of 2, 0:02 left"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("b.csv: waiting for a worker (part 1 of 1 next)")))
        << lines[2].toStdString();
    // The time left is the time so far for the work done so far, scaled to the work left.
    const double share = progress.overallShare(6200);
    EXPECT_NEAR(progress.overallSecondsLeft(6200), 6.2 * (1 - share) / share, 1e-9);

    progress.joining(0, 9000);
    progress.finished(0, true, 9500);
    EXPECT_EQ(progress.share(0, 9500), 1);
    // The second workbook is still waiting: 3% of its 500 characters.
    EXPECT_NEAR(progress.overallShare(9500), (1000 + 0.03 * 500) / 1500, 1e-9);
    // Finishing with false counts a failure. Once every workbook is done, the time left is 0 and
    // only the summary line with a full bar remains.
    progress.finished(1, false, 9600);
    const BatchProgress::Counts counts = progress.counts();
    EXPECT_EQ(counts.made, 1);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(progress.overallSecondsLeft(9600), 0);
    EXPECT_EQ(progress.lines(9600), QStringList{"[####################] 100%  2 of 2 done (1 failed)"});

    // Duration shows minutes and seconds, adding hours when there are any: 750 s is 12:30 and 3723
    // s is 1:02:03. Bar(0.5, 4) fills half of four cells.
    EXPECT_EQ(Duration(7), QStringLiteral("0:07"));
    EXPECT_EQ(Duration(750), QStringLiteral("12:30"));
    EXPECT_EQ(Duration(3723), QStringLiteral("1:02:03"));
    EXPECT_EQ(Bar(0.5, 4), QStringLiteral("[##..]"));
}

TEST(ToolCommands, DispatchAndUsage) {
    struct Case {
        QStringList arguments;
        int code;
        const char* out;
        const char* err;
    };
    const std::vector<Case> cases = {
        {{"--help"}, ExitOk, "tonalith-cli convert [options] PATH...", ""},
        {{}, ExitUsage, "", "tonalith-cli voices"},
        {{"speak"}, ExitUsage, "", "Unknown command speak."},
        {{"convert", "--help"}, ExitOk, "--output-dir DIR", ""},
        {{"convert"}, ExitUsage, "", "needs at least one workbook"},
        {{"voices", "extra"}, ExitUsage, "", "voices takes no arguments"},
        {{"sheets"}, ExitUsage, "", "exactly one workbook"},
    };
    // Each call must return the exit code and write the fragment to the expected stream; an empty
    // fragment is found in any stream, so it does not check that stream.
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunTool(c.arguments, out, err), c.code) << c.arguments.join(' ').toStdString();
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
        EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    }
}

}  // namespace
}  // namespace tonalith::cli
