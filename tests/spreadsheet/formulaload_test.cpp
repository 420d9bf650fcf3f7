// What the formula engine loads to calculate a sheet's formulas: only the areas they refer to,
// followed from formula to formula, and never more cells than its ceiling.
#include "spreadsheet/formula/formulabook.h"
#include "spreadsheet/formula/workbookcalculation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tonalith::formula {
namespace {

struct FakeCell {
    uint32_t row;
    uint32_t column;
    std::optional<Value> stored;
    std::string formula;  // empty for a value
};

// A workbook read by a stand-in for a reader: each sheet's cells in row order, handed to the
// calculation as a reader hands them. Counts the cells each sheet hands over while loading.
struct FakeWorkbook {
    std::vector<std::string> names;
    std::vector<std::vector<FakeCell>> sheets;
    std::map<size_t, size_t> readings;

    std::vector<std::string> read(WorkbookCalculation& calculation, size_t index) {
        SheetTextBuilder out;
        calculation.readSheet(index, out, {}, QStringLiteral("fake.xlsx"), [&](size_t sheet, SheetTextBuilder& into) {
            ++readings[sheet];
            for (const FakeCell& cell : sheets[sheet]) {
                FormulaSource source{cell.formula};
                const bool hasFormula = !cell.formula.empty();
                if ((hasFormula || calculation.wantsEveryCell()) &&
                    calculation.cell(cell.row, cell.column, 0, hasFormula ? &source : nullptr, cell.stored))
                    continue;
                if (cell.stored)
                    into.setCell(cell.row, cell.column, DisplayText(*cell.stored, CellFormat{}, false));
            }
        });
        std::vector<std::string> lines;
        out.writeLines([&](std::string_view line) { lines.emplace_back(line); });
        return lines;
    }
};

// Data holds 1,000 rows of numbers in A and B, Unused 1,000 more; Report sums part of Data.
FakeWorkbook threeSheets(const std::string& reportFormula) {
    FakeWorkbook book{{"Data", "Unused", "Report"}, {{}, {}, {}}, {}};
    for (uint32_t row = 0; row < 1000; ++row) {
        book.sheets[0].push_back({row, 0, Value::Num(row + 1.0), {}});
        book.sheets[0].push_back({row, 1, Value::Num(2), {}});
        book.sheets[1].push_back({row, 0, Value::Num(7), {}});
    }
    book.sheets[2].push_back({0, 0, std::nullopt, reportFormula});
    return book;
}

TEST(FormulaLoad, LoadsOnlyTheAreasTheFormulasReferTo) {
    FakeWorkbook book = threeSheets("SUM(Data!A1:A10)");
    WorkbookCalculation calculation(book.names, false, false);
    EXPECT_EQ(book.read(calculation, 2), std::vector<std::string>{"55"});
    EXPECT_EQ(calculation.loadedCells(), 11u);  // ten numbers and the formula itself
    EXPECT_EQ(book.readings[1], 0u);            // the sheet nothing refers to is never read
    EXPECT_EQ(calculation.notCalculated(), 0u);
}

TEST(FormulaLoad, FollowsTheReferencesOfLoadedFormulas) {
    // Report reads Data!C1, whose own formula (without a stored result) reads column B, and
    // Data!C2, whose stored result stands and whose references are not followed.
    FakeWorkbook book = threeSheets("Data!C1+Data!C2");
    book.sheets[0].insert(book.sheets[0].begin(), {0, 2, std::nullopt, "SUM(B1:B1000)*Unused!A5"});
    book.sheets[0].insert(book.sheets[0].begin() + 1, {1, 2, Value::Num(1), "SUM(A:A)"});
    WorkbookCalculation calculation(book.names, false, false);
    EXPECT_EQ(book.read(calculation, 2), std::vector<std::string>{"14001"});
    // Data's B1:C1000 and A5 of Unused; not Data's column A.
    EXPECT_LT(calculation.loadedCells(), 1010u);
    EXPECT_GT(calculation.loadedCells(), 1000u);
}

TEST(FormulaLoad, PastTheCeilingStoredResultsStandAndTheRestAreCounted) {
    FakeWorkbook book = threeSheets("SUM(Data!A:A)");
    book.sheets[2].push_back({1, 0, Value::Num(-1), "SUM(Data!B:B)"});
    WorkbookCalculation calculation(book.names, false, /*fullCalcOnLoad=*/false, /*cellCeiling=*/500);
    // The first formula has no stored result: it is left out and counted; the second keeps
    // its stored result.
    EXPECT_EQ(book.read(calculation, 2), std::vector<std::string>{"-1"});
    EXPECT_EQ(calculation.notCalculated(), 1u);
    EXPECT_LE(calculation.loadedCells(), 500u);

    // A workbook that asks for every formula to be calculated stores placeholders: past the
    // ceiling neither formula is shown, and both are counted.
    WorkbookCalculation placeholders(book.names, false, /*fullCalcOnLoad=*/true, /*cellCeiling=*/500);
    EXPECT_EQ(book.read(placeholders, 2), std::vector<std::string>{});
    EXPECT_EQ(placeholders.notCalculated(), 2u);

    // Under the ceiling the same workbook is calculated.
    WorkbookCalculation roomy(book.names, false, true, 5000);
    EXPECT_EQ(book.read(roomy, 2), (std::vector<std::string>{"500500", "2000"}));
}

TEST(FormulaLoad, RangesEndWhereTheSheetsDataEndsThoughLessIsLoaded) {
    // Data's column A runs to row 1000, column B to row 3 only; the formula asks for B1:B10,
    // whose eighth cell is an empty cell of the sheet, not one past its end.
    FakeWorkbook book{{"Data", "Report"}, {{}, {{0, 0, std::nullopt, "INDEX(Data!B1:B10,8)+1"}}}, {}};
    for (uint32_t row = 0; row < 1000; ++row) {
        book.sheets[0].push_back({row, 0, Value::Num(1), {}});
        if (row < 3)
            book.sheets[0].push_back({row, 1, Value::Num(2), {}});
    }
    WorkbookCalculation calculation(book.names, false, false);
    EXPECT_EQ(book.read(calculation, 1), std::vector<std::string>{"1"});
    EXPECT_EQ(calculation.loadedCells(), 4u);
}

TEST(FormulaLoad, LaterSheetsAddToWhatIsLoaded) {
    FakeWorkbook book = threeSheets("SUM(Data!A1:A3)");
    book.sheets[1].push_back({1000, 1, std::nullopt, "SUM(Data!A4:A6)*2"});
    WorkbookCalculation calculation(book.names, false, false);
    EXPECT_EQ(book.read(calculation, 2), std::vector<std::string>{"6"});
    const auto unused = book.read(calculation, 1);
    EXPECT_EQ(unused.back(), "\t30");
    EXPECT_LT(calculation.loadedCells(), 10u);
}

}  // namespace
}  // namespace tonalith::formula

namespace tonalith::formula {
namespace {

// Running totals down a column take the same values, bit for bit, as the sums walked cell by
// cell, with text left out and an error raised from its row on.
TEST(FormulaLoad, RunningTotalsAgreeWithTheWalk) {
    FormulaBook book({"Sheet1"}, false, 0);
    constexpr uint32_t Rows = 300;
    for (uint32_t row = 0; row < Rows; ++row) {
        if (row == 50)
            book.setValue(0, row, 0, Value::Str("note"));
        else if (row == 200)
            book.setFormula(0, row, 0, "1/0", std::nullopt);
        else
            book.setValue(0, row, 0, Value::Num(0.1 * row + 1e-3));
        const std::string n = std::to_string(row + 1);
        book.setFormula(0, row, 1, "SUM($A$1:A" + n + ")", std::nullopt);
        book.setFormula(0, row, 2, "SUM($A$1:A" + n + ",0)", std::nullopt);  // two arguments: walked
        book.setFormula(0, row, 3, "SUM(A" + n + ":A" + std::to_string(row + 40) + ")", std::nullopt);
        book.setFormula(0, row, 4, "SUM(A" + n + ":A" + std::to_string(row + 40) + ",0)", std::nullopt);
    }
    book.finish();
    for (uint32_t row = 0; row < Rows; ++row) {
        for (uint32_t column : {1u, 3u}) {
            const auto quick = book.calculated(0, row, column);
            const auto walked = book.calculated(0, row, column + 1);
            ASSERT_TRUE(quick && walked) << row;
            ASSERT_EQ(quick->kind, walked->kind) << row << ":" << column;
            if (quick->kind == Kind::Number)
                EXPECT_EQ(quick->number, walked->number) << row << ":" << column;
            else
                EXPECT_EQ(quick->error, Error::Div0) << row << ":" << column;
        }
    }
    EXPECT_EQ(book.calculated(0, 199, 1)->kind, Kind::Number);
    EXPECT_EQ(book.calculated(0, 200, 1)->kind, Kind::Error);
}

}  // namespace
}  // namespace tonalith::formula
