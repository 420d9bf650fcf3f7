// tonalith-cli: sheet names and sheet text, exactly as the engine saves them.
#include "cli/clicommands.h"
#include "common/paths.h"
#include "conversion/chunking.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tonalith {
namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

Result run(const QStringList& arguments) {
    std::ostringstream out, err;
    const int code = cli::Run(arguments, out, err);
    return {code, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::Xlsx xlsx;
        xlsx.sheets = {{"North", testkit::RowsBody({{"a", "b"}, {"c"}}), ""},
                       {"South", testkit::RowsBody({{"d"}}), "hidden"}};
        book = xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/regions.xlsx"));
    }
    QString book;
};

TEST_F(CliTest, Commands) {
    struct Case {
        QStringList arguments;
        int code;
        std::string out;
    };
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
    const Result spoken = run({QStringLiteral("text"), budget, QStringLiteral("--spoken")});
    EXPECT_EQ(spoken.code, cli::ExitOk) << spoken.err;
    // The cell with line breaks is quoted in the sheet text; the run reads each break as the end
    // of a line.
    EXPECT_EQ(spoken.out,
              "rent -500 -5% -1,234.00  \xe2\x82\xac"
              "12 caf\xc3\xa9\n"
              " two\nlines\nin a cell  2024 03 05    \n");

    // The same as the chunk file the run makes of the sheet's text.
    const QString gathered = testkit::MakeTempFolder() + QStringLiteral("/output.txt");
    WriteBytesFile(QByteArray::fromStdString(run({QStringLiteral("text"), budget}).out), gathered);
    ASSERT_EQ(CutTextFileFSO(gathered, 0), 1);
    EXPECT_EQ(testkit::ReadFileBytes(ChunkFileName(gathered, 1)), spoken.out);
}

}  // namespace
}  // namespace tonalith
