// ReturnDocumentString: sheets gathered into output.txt in order, the progress texts, and
// the report when a workbook cannot be read; the start-up check when the engine cannot be made.
#include "conversion/extraction.h"
#include "conversion/chunking.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/trap.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tonalith {
namespace {

struct Extraction {
    QStringList barTexts;
    std::string output;
    bool outputExists = false;
    std::string sheetText;
};

Extraction extract(const QString& workbook, const QString& runFolder) {
    Extraction run;
    QThread* caller = QThread::currentThread();
    ReturnDocumentString(workbook, runFolder, [&](const QString& text) {
        EXPECT_EQ(QThread::currentThread(), caller) << "progress must reach the caller's thread";
        run.barTexts << text;
    });
    run.outputExists = QFile::exists(runFolder + QStringLiteral("/output.txt"));
    run.output = testkit::ReadFileBytes(runFolder + QStringLiteral("/output.txt"));
    run.sheetText = testkit::ReadFileBytes(runFolder + QStringLiteral("/XlTmp.txt"));
    return run;
}

std::vector<std::vector<std::string>> numberedRows(int count, const std::string& prefix) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({prefix + std::to_string(i)});
    return rows;
}

TEST(ReturnDocumentString, GathersEverySheetInOrder) {
    testkit::ScriptedDialogs dialogs;  // no dialog expected
    const QString folder = testkit::MakeTempFolder();
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"One", testkit::RowsBody({{"a", "b"}, {"c"}}), ""},
                   {"Two", testkit::RowsBody({{"d"}}), "hidden"},
                   {"Three", testkit::RowsBody({{"", "e"}}), ""}};
    const QString path = xlsx.write(folder + QStringLiteral("/Budget.xlsx"));
    const Extraction run = extract(path, folder);
    // The last sheet starts at its first used column, as Excel's export does.
    EXPECT_EQ(run.output, "a\tb\nc\nd\ne\n");
    EXPECT_EQ(run.sheetText, "e\n");  // the last sheet's text stays
    EXPECT_EQ(run.barTexts, QStringList{QStringLiteral("Processing file Budget.xlsx")});
}

// Empty cells and rows cost no speech: the gathered text is what is spoken, one tab between
// neighbouring values, so a sheet of two cells at its far corners reads as those two cells
// rather than as a gigabyte of separators.
TEST(ReturnDocumentString, EmptyCellsAndRowsAreLeftOut) {
    testkit::ScriptedDialogs dialogs;  // no dialog expected
    const QString folder = testkit::MakeTempFolder();
    testkit::Xlsx xlsx;
    xlsx.withSharedStrings = false;
    xlsx.sheets = {{"Corners",
                    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>first</t></is></c>"
                    "<c r=\"Z1\" t=\"inlineStr\"><is><t>wide</t></is></c></row>"
                    "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>last</t></is></c></row>"
                    "</sheetData>",
                    ""}};
    const QString path = xlsx.write(folder + QStringLiteral("/Corners.xlsx"));
    const Extraction run = extract(path, folder);
    EXPECT_EQ(run.output, "first\twide\nlast\n");
}

TEST(ReturnDocumentString, DatesAreSaidInWordsAndGatheredAsShown) {
    // Two sheets, the second with a line broken inside a cell before its date, so the spoken
    // lines are found by their place in the gathered text across sheets and line breaks.
    testkit::ScriptedDialogs dialogs;
    const QString folder = testkit::MakeTempFolder();
    testkit::Xlsx xlsx;
    xlsx.numFmts = "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>";
    xlsx.cellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>";
    xlsx.sheets = {{"One", "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>45296</v></c></row></sheetData>", ""},
                   {"Two",
                    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Paid\non</t></is></c>"
                    "<c r=\"B1\" s=\"2\"><v>45296</v></c></row>"
                    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>05/01/2024</t></is></c></row></sheetData>",
                    ""}};
    const QString path = xlsx.write(folder + QStringLiteral("/Dates.xlsx"));
    const Extraction run = extract(path, folder);
    EXPECT_EQ(run.output, "05/01/2024\n\"Paid\non\"\t1/5/2024\n05/01/2024\n");
    const QString gathered = folder + QStringLiteral("/output.txt");
    ASSERT_EQ(CutTextFileFSO(gathered, 0), 1);
    EXPECT_EQ(testkit::ReadFileBytes(ChunkFileName(gathered, 1)),
              "5 january 2024\n paid\non\tjanuary 5, 2024\n05 01 2024\n");
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/output-spoken.txt")));
}

TEST(ReturnDocumentString, AnEmptyOnlySheetGivesAnEmptyFile) {
    testkit::ScriptedDialogs dialogs;
    const QString folder = testkit::MakeTempFolder();
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"Sheet1", "<sheetData/>", ""}};
    const Extraction run = extract(xlsx.write(folder + QStringLiteral("/empty.xlsx")), folder);
    EXPECT_TRUE(run.outputExists);
    EXPECT_EQ(run.output, "");
}

TEST(ReturnDocumentString, RowProgressCountsLinesAcrossSheets) {
    testkit::ScriptedDialogs dialogs;
    const QString folder = testkit::MakeTempFolder();
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"A", testkit::RowsBody(numberedRows(150, "a")), ""},
                   {"B", testkit::RowsBody(numberedRows(100, "b")), ""}};
    const Extraction run = extract(xlsx.write(folder + QStringLiteral("/Rows.xlsx")), folder);
    EXPECT_EQ(run.barTexts, (QStringList{QStringLiteral("Processing file Rows.xlsx"),
                                         QStringLiteral("Processing: row 100 in Rows.xlsx"),
                                         QStringLiteral("Processing: row 200 in Rows.xlsx")}));
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 250);
}

TEST(ReturnDocumentString, APathWithoutASeparatorShowsWhole) {
    testkit::ScriptedDialogs dialogs;
    const QString folder = testkit::MakeTempFolder();
    testkit::WriteFileBytes(folder + QStringLiteral("/plan.csv"), "x,y\n");
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    const Extraction run = extract(QStringLiteral("plan.csv"), folder);
    QDir::setCurrent(before);
    EXPECT_EQ(run.barTexts, QStringList{QStringLiteral("Processing file plan.csv")});
    EXPECT_EQ(run.output, "x\ty\n");
}

TEST(ReturnDocumentString, AWorkbookThatCannotBeOpenedIsReportedAt100) {
    const QString folder = testkit::MakeTempFolder();
    struct Case {
        QString path;
        QString reason;
    };
    const QString corrupt = folder + QStringLiteral("/corrupt.xlsx");
    testkit::WriteFileBytes(corrupt, std::string("PK\x03\x04", 4) + std::string(200, 'x'));
    const Case cases[] = {
        {folder + QStringLiteral("/missing.xlsx"), QStringLiteral("the file does not exist.")},
        {corrupt, QStringLiteral("the file is damaged or incomplete (its zip directory is missing).")},
    };
    for (const Case& c : cases) {
        testkit::ScriptedDialogs dialogs;
        dialogs.expectMessage(ErrorReportText(c.path + QStringLiteral(" cannot be read: ") + c.reason,
                                              Literal::ReturnDocumentString, 100));
        testkit::WriteFileBytes(folder + QStringLiteral("/output.txt"), "left over");
        const Extraction run = extract(c.path, folder);
        EXPECT_TRUE(run.outputExists);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(dialogs.records().size(), 1);
        EXPECT_EQ(dialogs.records().value(0).title, QStringLiteral("Application Error"));
    }
}

TEST(ReturnDocumentString, ADamagedSheetIsReportedAndTheOthersStillRead) {
    const QString folder = testkit::MakeTempFolder();
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"Good", testkit::RowsBody({{"1"}}), ""},
                   {"Bad", "<sheetData><row r=\"1\"><c r=\"A0\"/></row></sheetData>", ""},
                   {"Also good", testkit::RowsBody({{"3"}}), ""}};
    const QString path = xlsx.write(folder + QStringLiteral("/mixed.xlsx"));
    testkit::ScriptedDialogs dialogs;
    dialogs.expectMessage();
    const Extraction run = extract(path, folder);
    EXPECT_EQ(run.output, "1\n3\n");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(path + QStringLiteral(" cannot be read: the file is damaged")));
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("at line 124")));
}

// Shows every dialog on standard error, where the parent of a death test reads it: the box's
// title, buttons and icon on one line, its text after them.
class DialogsOnStandardError final : public Dialogs {
public:
    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) override {
        std::fputs(qUtf8Printable(MessageBox(text, title, buttons, icon)), stderr);
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    // No other dialog belongs to the check: each is told as one, so that the output differs.
    std::optional<QString> input(const QString& prompt, const QString&, const QString&) override {
        other(prompt);
        return std::nullopt;
    }
    QStringList openFiles(const QString& title, const QStringList&, int, bool, const QString&) override {
        other(title);
        return {};
    }
    QString chooseFolder(const QString& prompt, const QString&) override {
        other(prompt);
        return {};
    }
    bool openUrl(const QString& target) override {
        other(target);
        return false;
    }

    static QString MessageBox(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon) {
        return QStringLiteral("[%1 | %2 | %3]\n%4\n")
            .arg(title, buttons == MessageButtons::Ok ? QStringLiteral("OK") : QStringLiteral("Yes No"),
                 icon == MessageIcon::None ? QStringLiteral("no icon") : QStringLiteral("exclamation"), text);
    }

private:
    static void other(const QString& what) { std::fprintf(stderr, "another dialog: %s\n", qUtf8Printable(what)); }
};

// When the spreadsheet engine cannot be created, whether its creation says so or throws, the
// start-up check shows the message in one box with an OK button, no icon and the program's title,
// then ends the program at once: the check never returns.
TEST(CheckExcelInstalledDeathTest, AnEngineThatCannotBeCreatedIsToldInOneBoxAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string told = DialogsOnStandardError::MessageBox(ExcelMissingMessage(), ApplicationTitle(),
                                                                MessageButtons::Ok, MessageIcon::None)
                                 .toStdString();
    const std::function<bool()> failedCreations[] = {
        [] { return false; },
        []() -> bool { throw std::runtime_error("no engine"); },
    };
    for (const std::function<bool()>& createEngine : failedCreations) {
        EXPECT_EXIT(
            {
                DialogsOnStandardError dialogs;
                installDialogs(&dialogs);
                CheckExcelInstalled(createEngine);
            },
            ::testing::ExitedWithCode(0), ::testing::Eq(told));
    }
}

}  // namespace
}  // namespace tonalith
