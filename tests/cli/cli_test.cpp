// tonalith-cli: sheet names and sheet text, exactly as the engine saves them.
#include "cli/clicommands.h"
#include "cli/console.h"
#include "clitool.h"
#include "common/paths.h"
#include "conversion/chunking.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tonalith {
namespace {

// What one in-process run of cli::Run gives back: its exit status and the text written to each
// stream, kept apart so that a test can compare standard output exactly and search the error text
// for a message.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// cli::Run is called in this process with string streams in place of the console, so no child
// process is started; the streams are read only after Run has returned.
Result run(const QStringList& arguments) {
    std::ostringstream out, err;
    const int code = cli::Run(arguments, out, err);
    return {code, out.str(), err.str()};
}

// Each test gets a new two-sheet workbook, regions.xlsx, in a new temporary folder: sheet 0
// "North" holds rows a,b and c, and sheet 1 "South" holds d.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::Xlsx xlsx;
        // South is marked hidden, yet the Commands cases expect sheets to list it and text to read
        // it like any other sheet.
        xlsx.sheets = {{"North", testkit::RowsBody({{"a", "b"}, {"c"}}), ""},
                       {"South", testkit::RowsBody({{"d"}}), "hidden"}};
        book = xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/regions.xlsx"));
    }
    // The workbook made by SetUp, given as the argument of most cases.
    QString book;
};

TEST_F(CliTest, Commands) {
    struct Case {
        QStringList arguments;
        int code;
        std::string out;
    };
    // Cells are joined by tabs and each row ends with a newline; row c ends in a tab for its empty
    // second cell, because North is two cells wide, while South is one cell wide, so d has none.
    // --sheet counts from 0, and it may come before or after the workbook.
    const std::vector<Case> cases = {
        {{QStringLiteral("sheets"), book}, cli::ExitOk, "North\nSouth\n"},
        {{QStringLiteral("text"), book}, cli::ExitOk, "a\tb\nc\t\nd\n"},
        {{QStringLiteral("text"), book, QStringLiteral("--sheet"), QStringLiteral("1")}, cli::ExitOk, "d\n"},
        {{QStringLiteral("text"), QStringLiteral("--sheet"), QStringLiteral("0"), book}, cli::ExitOk, "a\tb\nc\t\n"},
        {{QStringLiteral("--help")}, cli::ExitOk, ""},
    };
    for (const Case& c : cases) {
        const Result result = run(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.join(' ').toStdString() << result.err;
        // The help text is long, so only the usage line of text is looked for in it, but its exit
        // code must still be ExitOk.
        if (c.arguments[0] != QStringLiteral("--help"))
            EXPECT_EQ(result.out, c.out) << c.arguments.join(' ').toStdString();
        else
            EXPECT_NE(result.out.find("tonalith-cli text WORKBOOK [--sheet N]"), std::string::npos);
    }
}

TEST_F(CliTest, MistakesAndFailuresSayWhat) {
    struct Case {
        QStringList arguments;
        int code;
        std::string message;
    };
    // Mistakes in the arguments (none at all, an unknown command, no workbook, --sheet without a
    // number that is 0 or more) end with ExitUsage. A sheet past the end or a missing file fails
    // the run with ExitFailed; this workbook's sheets are 0 and 1, so 2 is one past the end.
    const std::vector<Case> cases = {
        {{}, cli::ExitUsage, "Usage:"},
        {{QStringLiteral("speak")}, cli::ExitUsage, "Unknown command speak"},
        {{QStringLiteral("sheets")}, cli::ExitUsage, "exactly one workbook"},
        {{QStringLiteral("text")}, cli::ExitUsage, "needs a workbook"},
        {{QStringLiteral("text"), book, QStringLiteral("--sheet")}, cli::ExitUsage, "--sheet needs"},
        {{QStringLiteral("text"), book, QStringLiteral("--sheet"), QStringLiteral("-1")},
         cli::ExitUsage,
         "--sheet needs"},
        {{QStringLiteral("text"), book, QStringLiteral("--sheet"), QStringLiteral("2")},
         cli::ExitFailed,
         "has 2 sheets; there is no sheet 2"},
        {{QStringLiteral("text"), book + QStringLiteral(".missing")}, cli::ExitFailed, "the file does not exist."},
    };
    for (const Case& c : cases) {
        const Result result = run(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.join(' ').toStdString();
        // Only a part of each message is matched, so the words around it, such as the path, may
        // vary.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST_F(CliTest, SpokenTextIsWhatTheChunkFilesHold) {
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"Budget",
                    testkit::RowsBody({{"Rent", "-500", "-5%", "(1,234.00)",
                                        "\xe2\x82\xac"
                                        "12",
                                        "Caf\xc3\xa9"},
                                       {"Two&#13;&#10;Lines&#13;In a cell", "2024-03-05"}}),
                    ""}};
    const QString budget = xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/budget.xlsx"));
    // --spoken prints the text after the chunking step: "Rent" becomes "rent", "(1,234.00)"
    // becomes "-1,234.00", the date's dashes become spaces, and the cell whose character
    // references hold line breaks is split over three lines that begin with " two".
    const Result spoken = run({QStringLiteral("text"), budget, QStringLiteral("--spoken")});
    EXPECT_EQ(spoken.code, cli::ExitOk) << spoken.err;
    // The cell with line breaks is quoted in the sheet text; the run reads each break as the end
    // of a line.
    EXPECT_EQ(spoken.out,
              "rent\t-500\t-5%\t-1,234.00\t\xe2\x82\xac"
              "12\tcaf\xc3\xa9\n"
              " two\nlines\nin a cell\t2024 03 05\n");

    // The same as the chunk file the run makes of the sheet's text.
    const QString gathered = testkit::MakeTempFolder() + QStringLiteral("/output.txt");
    // The plain text is written to a file and cut by CutTextFileFSO; it must give exactly one
    // chunk, and that chunk must hold byte for byte what --spoken printed.
    WriteBytesFile(QByteArray::fromStdString(run({QStringLiteral("text"), budget}).out), gathered);
    // ASSERT rather than EXPECT, because chunk 1 is read on the next line.
    ASSERT_EQ(CutTextFileFSO(gathered, 0), 1);
    EXPECT_EQ(testkit::ReadFileBytes(ChunkFileName(gathered, 1)), spoken.out);

    // With a voice, each line as that voice's engine is handed it: its own number forms, and
    // its pause between cells.
    const struct {
        const char* voice;
        const char* firstLine;
    } voices[] = {
        {"de - eSpeak",
         "rent, \xe2\x88\x92"
         "500, \xe2\x88\x92"
         "5%, \xe2\x88\x92"
         "1234,00, 12 \xe2\x82\xac, caf\xc3\xa9"},
        {"Slt", "rent\tminus 500\tminus 5 percent\tminus 1,234.00\t12 euros\tcafe"},
    };
    for (const auto& v : voices) {
        SCOPED_TRACE(v.voice);
        const Result handed = run({QStringLiteral("text"), budget, QStringLiteral("--spoken"),
                                   QStringLiteral("--voice"), QString::fromUtf8(v.voice)});
        EXPECT_EQ(handed.code, cli::ExitOk) << handed.err;
        // Only the first line is compared: the German eSpeak voice puts ", " between cells and
        // writes 1234,00, while Slt keeps the tabs and spells out "minus 500" and "minus 5
        // percent".
        EXPECT_EQ(handed.out.substr(0, handed.out.find('\n')), v.firstLine);
    }
    // --voice without --spoken is a usage error.
    EXPECT_EQ(run({QStringLiteral("text"), budget, QStringLiteral("--voice"), QStringLiteral("Slt")}).code,
              cli::ExitUsage);
}

TEST_F(CliTest, TextReadAsTable) {
    testkit::Xlsx xlsx;
    xlsx.sheets = {
        {"Notes", testkit::RowsBody({{"call the bank"}}), ""},
        {"Costs", testkit::RowsBody({{"Item", "Amount", "Note"}, {"Rent", "$1,200", "due on the 1st"}}), ""}};
    const QString budget = xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/budget.xlsx"));
    const QStringList table = {QStringLiteral("--reading"), QStringLiteral("table")};
    // In table reading each sheet opens with "Sheet N of M: name.". A one-row sheet is printed as
    // it stands; in Costs the first row is taken as headers, so the next row reads as its first
    // cell followed by each other cell named by its header.
    const Result text = run(QStringList{QStringLiteral("text"), budget} + table);
    EXPECT_EQ(text.code, cli::ExitOk) << text.err;
    EXPECT_EQ(
        text.out,
        "Sheet 1 of 2: Notes.\ncall the bank\nSheet 2 of 2: Costs.\nRent: Amount, $1,200; Note, due on the 1st.\n");
    // --sheet 1 picks Costs, yet its heading still says "Sheet 2 of 2": headings count from one
    // and over the whole workbook.
    EXPECT_EQ(
        run(QStringList{QStringLiteral("text"), budget, QStringLiteral("--sheet"), QStringLiteral("1")} + table).out,
        "Sheet 2 of 2: Costs.\nRent: Amount, $1,200; Note, due on the 1st.\n");
    // --reading rows gives the tab-separated form, the same as text without the option.
    EXPECT_EQ(run({QStringLiteral("text"), budget, QStringLiteral("--reading"), QStringLiteral("rows")}).out,
              "call the bank\nItem\tAmount\tNote\nRent\t$1,200\tdue on the 1st\n");

    // Spoken, it is what the chunk files of that text hold.
    const Result spoken = run(QStringList{QStringLiteral("text"), budget, QStringLiteral("--spoken")} + table);
    EXPECT_EQ(spoken.code, cli::ExitOk) << spoken.err;
    const QString gathered = testkit::MakeTempFolder() + QStringLiteral("/output.txt");
    // As in the test before, but here the table text is cut into chunks and compared with the
    // spoken output.
    WriteBytesFile(QByteArray::fromStdString(text.out), gathered);
    ASSERT_EQ(CutTextFileFSO(gathered, 0), 1);
    EXPECT_EQ(testkit::ReadFileBytes(ChunkFileName(gathered, 1)), spoken.out);

    // An unknown --reading value is a usage error, and its error text is exactly this one line.
    const Result wrong = run({QStringLiteral("text"), budget, QStringLiteral("--reading"), QStringLiteral("columns")});
    EXPECT_EQ(wrong.code, cli::ExitUsage);
    EXPECT_EQ(wrong.err, "--reading takes table or rows.\n");
}

// "--" ends the options in every command, so that a workbook's name may start with "-".
TEST_F(CliTest, DoubleDashEndsTheOptionsInEveryCommand) {
    const QString folder = testkit::MakeTempFolder();
    const QString dashed = folder + QStringLiteral("/-rf.csv");
    WriteBytesFile("a,b\n", dashed);
    const QString before = QDir::currentPath();
    // The name starting with "-" is given relative to the current folder. The folder is changed
    // back before voices runs; a failing EXPECT does not return early, so the change back always
    // happens.
    QDir::setCurrent(folder);
    const Result text = run({QStringLiteral("text"), QStringLiteral("--"), QStringLiteral("-rf.csv")});
    EXPECT_EQ(text.code, cli::ExitOk) << text.err;
    EXPECT_EQ(text.out, "a\tb\n");
    const Result spoken =
        run({QStringLiteral("text"), QStringLiteral("--spoken"), QStringLiteral("--"), QStringLiteral("-rf.csv")});
    EXPECT_EQ(spoken.code, cli::ExitOk) << spoken.err;
    const Result sheets = run({QStringLiteral("sheets"), QStringLiteral("--"), QStringLiteral("-rf.csv")});
    EXPECT_EQ(sheets.code, cli::ExitOk) << sheets.err;
    // A CSV workbook has one sheet, named after the file without its extension.
    EXPECT_EQ(sheets.out, "-rf\n");
    QDir::setCurrent(before);
    const testkit::ToolResult voices =
        testkit::RunCli({QStringLiteral("voices"), QStringLiteral("--")}, testkit::MakeToolWorld());
    EXPECT_EQ(voices.code, cli::ExitOk) << voices.err.toStdString();
    // Two workbooks after "--" are still a usage error for text.
    EXPECT_EQ(run({QStringLiteral("text"), QStringLiteral("--"), dashed, dashed}).code, cli::ExitUsage);
}

// A cell's control characters (an xlsx escape such as _x001B_) are shown escaped, so that they
// cannot change what the terminal shows; tabs and the line breaks of the text stay as they are.
TEST_F(CliTest, ControlCharactersAreShownEscaped) {
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"Sheet1", testkit::RowsBody({{"red_x001B_[31m", "bell_x0007_"}, {"del\x7F\xC2\x85"}}), ""}};
    const QString path = xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/controls.xlsx"));
    const Result text = run({QStringLiteral("text"), path});
    EXPECT_EQ(text.code, cli::ExitOk) << text.err;
    // The xlsx escapes _x001B_ and _x0007_ are read as control bytes and shown as \x1B and \x07.
    // The byte 0x7F and the bytes \xC2\x85 are escaped one byte at a time. The second row ends in
    // a tab because the sheet is two cells wide.
    EXPECT_EQ(text.out, "red\\x1B[31m\tbell\\x07\ndel\\x7F\\xC2\\x85\t\n");
    // With true as its second argument, VisibleControls keeps newline, carriage return and tab;
    // without it, a newline is shown as \x0A.
    EXPECT_EQ(cli::VisibleControls("a\nb\r\tc", true), "a\nb\r\tc");
    EXPECT_EQ(cli::VisibleControls("a\nb"), "a\\x0Ab");
}

// A damaged sheet between two good ones: text shows the good ones and names the damaged one, and
// ends as convert ends for the same workbook, whose MP3 holds the other sheets.
TEST_F(CliTest, ADamagedSheetIsNamedAndTheOthersAreShown) {
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"Good", testkit::RowsBody({{"1"}}), ""},
                   {"Bad", "<sheetData><row r=\"1\"><c r=\"A0\"/></row></sheetData>", ""},
                   {"Also good", testkit::RowsBody({{"3"}}), ""}};
    const QString mixed = xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/mixed.xlsx"));
    // One line for the damaged sheet, in plain words; what the damage is, the reader says.
    const std::string partlyRead =
        "PARTLY READ " + mixed.toStdString() + ": sheet \"Bad\" could not be read: the file is damaged (";
    const std::string otherSheets = "); the other sheets are shown\n";
    // The same checks are made for plain and for spoken text: the good sheets' text on standard
    // output, and a single error line that starts with partlyRead and ends with otherSheets, with
    // the reader's own detail between them.
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("--spoken")}}) {
        const Result all = run(QStringList{QStringLiteral("text"), mixed} + extra);
        EXPECT_EQ(all.out, "1\n3\n");
        // rfind with position 0 is a starts-with test.
        EXPECT_EQ(all.err.rfind(partlyRead, 0), 0u) << all.err;
        EXPECT_TRUE(all.err.ends_with(otherSheets)) << all.err;
        EXPECT_EQ(std::count(all.err.begin(), all.err.end(), '\n'), 1) << all.err;
        EXPECT_EQ(all.code, cli::ExitFailed);
    }

    // Asked for by its number, the damaged sheet is all there is to show: that fails as a whole.
    const Result damaged = run({QStringLiteral("text"), mixed, QStringLiteral("--sheet"), QStringLiteral("1")});
    EXPECT_EQ(damaged.code, cli::ExitFailed);
    EXPECT_EQ(damaged.out, "");
    EXPECT_EQ(damaged.err.rfind(mixed.toStdString() + " cannot be read: the file is damaged", 0), 0u) << damaged.err;
    const Result good = run({QStringLiteral("text"), mixed, QStringLiteral("--sheet"), QStringLiteral("2")});
    EXPECT_EQ(good.code, cli::ExitOk) << good.err;
    EXPECT_EQ(good.out, "3\n");

    // convert is run as the built program in a child process, and its exit code must be the same
    // ExitFailed that text gave.
    const testkit::ToolResult converted = testkit::RunCli({QStringLiteral("convert"), mixed}, testkit::MakeToolWorld());
    EXPECT_TRUE(converted.err.contains(QStringLiteral("PARTLY CONVERTED ") + mixed)) << converted.err.toStdString();
    EXPECT_EQ(converted.code, cli::ExitFailed) << "the status of text for the same workbook";
}

}  // namespace
}  // namespace tonalith
