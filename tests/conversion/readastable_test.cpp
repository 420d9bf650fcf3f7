// The sheets read as tables through the run: the gathered text, where the chapters start, how
// dates are said, and the reading taken from the run's plan.
#include "conversion/chapters.h"
#include "conversion/conversionrun.h"
#include "conversion/extraction.h"
#include "conversion/readingsetting.h"
#include "conversion/spokenlines.h"
#include "runkit.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/settings.h"

#include <gtest/gtest.h>

namespace tonalith {
namespace {

using testkit::ReadFileBytes;

TEST(ReadAsTable, EverySheetIsNamedWhereItsChapterStarts) {
    testkit::ScriptedDialogs dialogs;  // no dialog expected
    const QString folder = testkit::MakeTempFolder();
    testkit::Xlsx xlsx;
    // Style 1 uses built-in format 14, a date, so A2 (style 1, value 45352) is read as a date,
    // while cells with no style stay numbers.
    xlsx.cellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>";
    xlsx.sheets = {
        {"Costs",
         "<sheetData>"
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Paid on</t></is></c>"
         "<c r=\"B1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"C1\" "
         "t=\"inlineStr\"><is><t>Amount</t></is></c></row>"
         "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45352</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>Rent</t></is></c>"
         "<c r=\"C2\"><v>1200</v></c></row>"
         "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>Fee</t></is></c><c r=\"C3\"><v>12.5</v></c></row>"
         "</sheetData>",
         ""},
        {"Empty", "<sheetData/>", ""},
        {"Notes", testkit::RowsBody({{"call the bank"}}), ""},
    };
    const QString path = xlsx.write(folder + QStringLiteral("/Budget.xlsx"));
    // The reading is asked for as a table, with no progress callback; output.txt and the
    // sheet-starts file land in the folder.
    ReturnDocumentString(path, folder, {}, SheetReading::AsTable);

    // The first row becomes labels and is not spoken by itself. The first column's value leads
    // with a colon, and the other cells follow as "label, value" joined by "; ". Row 3 has no A
    // cell, so it starts at Item. The sheets are still counted "of 3" with the empty one included.
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/output.txt")),
              "Sheet 1 of 3: Costs.\n"
              "3/1/2024: Item, Rent; Amount, 1200.\n"
              "Item, Fee; Amount, 12.5.\n"
              "Sheet 3 of 3: Notes.\n"
              "call the bank\n");
    // An empty sheet says nothing, not even its name, and has no chapter.
    const std::vector<SheetStart> starts = ReadSheetStarts(folder + QLatin1Char('/') + SheetStartsFileName);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].line, 0);
    EXPECT_EQ(starts[0].name, QStringLiteral("Costs"));
    EXPECT_EQ(starts[1].line, 3);
    EXPECT_EQ(starts[1].name, QStringLiteral("Notes"));
    // The date is said in words, as in the rows.
    SpokenLinesReader spoken(SpokenLinesFileName(folder + QStringLiteral("/output.txt")));
    EXPECT_EQ(spoken.find(0), nullptr);
    const std::string* date = spoken.find(1);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(*date, "March 1, 2024: Item, Rent; Amount, 1200.");
    EXPECT_EQ(spoken.find(2), nullptr);
}

// A host that offers the reading choice, and stages that keep the reading they were given.
class ReadingHost final : public testkit::FakeHost {
public:
    explicit ReadingHost(SheetReading chosen) : m_chosen(chosen) {}
    SheetReading sheetReading() override { return m_chosen; }
    // The report is stored without calling the base handler.
    void runFinished(const RunReport& finished) override { report = finished; }

private:
    const SheetReading m_chosen;
};

// Stages that record each reading passed to extract, then hand every call to StandInStages, which
// copies the file's bytes whatever the reading is.
class ReadingStages final : public RunStages {
public:
    Extraction extract(const QString& workbookPath, const QString& runFolder,
                       const std::function<void(const QString&)>& setProgressText,
                       SheetReading reading) const override {
        readings.push_back(reading);
        return m_base.extract(workbookPath, runFolder, setProgressText, reading);
    }
    int cut(const QString& inputPath, int rate) const override { return m_base.cut(inputPath, rate); }
    std::vector<int64_t> speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech,
                               const std::vector<int64_t>& markLines) const override {
        return m_base.speak(textPath, wavPath, speech, markLines);
    }
    void join(const QStringList& parts, FinalFile& output) const override { m_base.join(parts, output); }

    // Mutable because the stage methods are const.
    mutable std::vector<SheetReading> readings;

private:
    testkit::StandInStages m_base;
};

TEST(ReadAsTable, TheRunReadsAsItsHostSays) {
    const QString data = testkit::MakeTempFolder(QStringLiteral("data"));
    // One stages object serves both runs, so the readings build up in run order.
    ReadingStages stages;
    for (const SheetReading reading : {SheetReading::AsShown, SheetReading::AsTable}) {
        ReadingHost host(reading);
        host.items = {testkit::Workbook(data, QStringLiteral("Budget.xls"))};
        RunConversion(host, stages);
        ASSERT_EQ(host.made().size(), 1u);
    }
    EXPECT_EQ(stages.readings, (std::vector<SheetReading>{SheetReading::AsShown, SheetReading::AsTable}));
}

TEST(ReadAsTable, TheChoiceIsStoredByName) {
    // An empty stored value reads as the default, AsShown.
    SaveSetting(ReadingSetting, QString());
    EXPECT_EQ(StoredSheetReading(), SheetReading::AsShown);
    StoreSheetReading(SheetReading::AsTable);
    // The choice is stored by the name "table", not by a number.
    EXPECT_EQ(GetSetting(ReadingSetting), QStringLiteral("table"));
    EXPECT_EQ(StoredSheetReading(), SheetReading::AsTable);
    SaveSetting(ReadingSetting, QStringLiteral("columns"));
    EXPECT_EQ(StoredSheetReading(), SheetReading::AsShown) << "an unknown choice is the default";
    // Names are read without regard to case or surrounding spaces; " Rows " names AsShown, and an
    // empty name names no reading at all.
    EXPECT_EQ(SheetReadingNamed(QStringLiteral(" Rows ")), SheetReading::AsShown);
    EXPECT_EQ(SheetReadingNamed(QStringLiteral("TABLE")), SheetReading::AsTable);
    EXPECT_EQ(SheetReadingNamed(QString()), std::nullopt);
}

}  // namespace
}  // namespace tonalith
