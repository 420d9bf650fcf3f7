// A sheet read as tables: what a listener hears of each kind of sheet, whole.
#include "spreadsheet/tablereading.h"

#include <gtest/gtest.h>

#include <optional>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

// A cell for the builder, with an optional spoken form that is set right after its text.
struct Cell {
    uint32_t row, column;
    std::string text;
    std::optional<std::string> spoken = std::nullopt;
};

// Lines as shown, and beside them the spoken lines, which repeat the shown line wherever it has no
// spoken form.
struct Heard {
    Lines lines;
    Lines spoken;  // each line as it is said
};

// Gives the cells in order, each spoken form straight after its own setCell, then applies the
// merges, and reads the result with name as the first sentence.
Heard hear(const std::vector<Cell>& cells, const std::vector<CellArea>& merges = {},
           std::string_view name = "Sheet 1 of 1: Budget.") {
    SheetTextBuilder builder;
    for (const Cell& cell : cells) {
        builder.setCell(cell.row, cell.column, cell.text);
        if (cell.spoken)
            builder.setSpoken(cell.row, cell.column, *cell.spoken);
    }
    builder.keepTopLeftOnly(merges);
    const TableReading reading(builder, std::string(name));
    Heard heard;
    uint64_t bytes = 0;
    // writeLines returns the bytes sent, which must equal each line's length plus one per line, as
    // counted in the callback. boundBytes is known before writing; it may be larger than the bytes
    // sent but never smaller.
    const uint64_t sent = reading.writeLines([&](std::string_view line, const std::string* spoken) {
        heard.lines.emplace_back(line);
        heard.spoken.emplace_back(spoken ? std::string_view(*spoken) : line);
        bytes += line.size() + 1;
    });
    EXPECT_EQ(sent, bytes);
    EXPECT_GE(reading.boundBytes(), bytes);
    return heard;
}

// The budget of the examples: a heading row, then rows of values and notes.
std::vector<Cell> budget(uint32_t top = 0) {
    return {
        {top, 0, "Category"},        {top, 1, "Amount"},      {top, 2, "Share"},       {top, 3, "Note"},
        {top + 1, 0, "Rent"},        {top + 1, 1, "$1,200"},  {top + 1, 2, "76.9%"},   {top + 1, 3, "due on the 1st"},
        {top + 2, 0, "Food"},        {top + 2, 1, "$250.00"}, {top + 2, 2, "16.0%"},   {top + 3, 0, "Car ins."},
        {top + 3, 3, "paid yearly"}, {top + 4, 0, "Phone"},   {top + 4, 1, "$110.49"}, {top + 4, 2, "7.1%"},
    };
}

// Joins two cell lists, so a case can put cells before or after a budget.
std::vector<Cell> operator+(std::vector<Cell> a, const std::vector<Cell>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each row reads as its first cell, a colon, then heading-and-value pairs joined by "; " and
// closed by a period.
const Lines BudgetRows = {
    "Rent: Amount, $1,200; Share, 76.9%; Note, due on the 1st.",
    "Food: Amount, $250.00; Share, 16.0%.",
    "Car ins.: Note, paid yearly.",
    "Phone: Amount, $110.49; Share, 7.1%.",
};

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In the title case, the merge over columns 0 to 3 drops the cell hidden under it and becomes the
// sentence "Monthly costs.", while the lines above the table stay as tab text padded to four
// columns, the empty row included. A cell holding only a space counts as empty, so Ink says
// nothing of Q2. A heading merged over columns 1 and 2 heads both columns, so March says Rainfall
// twice. An empty sheet yields no lines, not even its name.
TEST(TableReading, WhatEachSheetSounds) {
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        std::vector<CellArea> merges;
        Lines heard;
    };
    const std::vector<Case> cases = {
        {"a plain table: the heading row is not read, each value comes with its heading, empty cells say nothing",
         budget(),
         {},
         Lines{"Sheet 1 of 1: Budget."} + BudgetRows},
        {"a title row merged across above the table, and a note above that read as the sheet shows it",
         std::vector<Cell>{{0, 0, "Prepared by Ann"}, {2, 0, "Monthly costs"}, {2, 1, "hidden by the merge"}} +
             budget(3),
         {{2, 0, 2, 3}},
         Lines{"Sheet 1 of 1: Budget.", "Prepared by Ann\t\t\t", "\t\t\t", "Monthly costs."} + BudgetRows},
        {"two tables on one sheet, the second with a title",
         budget() + std::vector<Cell>{{6, 0, "Income"},
                                      {7, 0, "Source"},
                                      {7, 1, "Amount"},
                                      {8, 0, "Salary"},
                                      {8, 1, "$1,500"},
                                      {9, 0, "Interest"},
                                      {9, 1, "$60.49"}},
         {},
         Lines{"Sheet 1 of 1: Budget."} + BudgetRows +
             Lines{"Income.", "Salary: Amount, $1,500.", "Interest: Amount, $60.49."}},
        {"empty cells and an empty row inside a table are passed over; a row without a first cell starts with its "
         "values",
         {{0, 0, "Item"},
          {0, 1, "Q1"},
          {0, 2, "Q2"},
          {1, 0, "Paper"},
          {1, 2, "12"},
          {2, 0, "Ink"},
          {2, 1, "4"},
          {2, 2, " "},
          {4, 1, "7"},
          {4, 2, "9"},
          {5, 0, "Pens"},
          {5, 1, "3"}},
         {},
         {"Sheet 1 of 1: Budget.", "Paper: Q2, 12.", "Ink: Q1, 4.", "Q1, 7; Q2, 9.", "Pens: Q1, 3."}},
        {"a heading merged across two columns heads both",
         {{0, 0, "Month"},
          {0, 1, "Rainfall"},
          {0, 3, "Note"},
          {1, 0, "March"},
          {1, 1, "41"},
          {1, 2, "mm"},
          {2, 0, "April"},
          {2, 2, "n/a"},
          {2, 3, "gauge broken"}},
         {{0, 1, 0, 2}},
         {"Sheet 1 of 1: Budget.", "March: Rainfall, 41; Rainfall, mm.", "April: Rainfall, n/a; Note, gauge broken."}},
        {"numbers only: no heading, read as the sheet shows it",
         {{0, 0, "1"}, {0, 1, "2.5"}, {1, 0, "3"}, {1, 1, "-4"}},
         {},
         {"Sheet 1 of 1: Budget.", "1\t2.5", "3\t-4"}},
        {"a heading row of numbers is no heading (years typed as numbers)",
         {{0, 0, "Item"}, {0, 1, "2023"}, {0, 2, "2024"}, {1, 0, "Rent"}, {1, 1, "900"}, {1, 2, "950"}},
         {},
         {"Sheet 1 of 1: Budget.", "Item\t2023\t2024", "Rent\t900\t950"}},
        {"text under text is no table: the rows below must hold values in the heading's columns",
         {{0, 0, "Name"}, {0, 1, "Town"}, {1, 0, "Ann"}, {1, 1, "Leeds"}, {2, 0, "Bo"}, {2, 1, "York"}},
         {},
         {"Sheet 1 of 1: Budget.", "Name\tTown", "Ann\tLeeds", "Bo\tYork"}},
        {"a totals row at the bottom, after an empty row",
         budget() + std::vector<Cell>{{6, 0, "Total"}, {6, 1, "$1,560.49"}},
         {},
         Lines{"Sheet 1 of 1: Budget."} + BudgetRows + Lines{"Total: Amount, $1,560.49."}},
        {"a cell's line breaks and tabs are spaces in a sentence, and a value with a mark of its own ends it",
         {{0, 0, "Task"}, {0, 1, "Done"}, {0, 2, "Why"}, {1, 0, "Call\nbank"}, {1, 1, "TRUE"}, {1, 2, "Finally!"}},
         {},
         {"Sheet 1 of 1: Budget.", "Call bank: Done, TRUE; Why, Finally!"}},
        {"an empty sheet is not named", {}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hear(c.cells, c.merges).lines, c.heard) << c.what;
}

// Dates are said in words, and an amount in brackets with its minus sign, which the cleaning
// for speech finds only in a cell standing alone.
TEST(TableReading, ValuesMeanWhatTheyMeanInTheRows) {
    // The shown lines keep ($12.50) and (5%) as they are; the spoken lines say -$12.50, trimmed of
    // its spaces, and -5%. "Refund (late)" is text, so it keeps its brackets in both. The dates in
    // the first column appear as their spoken forms only in the spoken lines.
    const Heard heard = hear({{0, 0, "Paid on"},
                              {0, 1, "Item"},
                              {0, 2, "Amount"},
                              {1, 0, "3/1/2024", "1 March 2024"},
                              {1, 1, "Rent"},
                              {1, 2, "$1,200"},
                              {2, 0, "3/2/2024", "2 March 2024"},
                              {2, 1, "Fee"},
                              {2, 2, " ($12.50) "},
                              {3, 1, "Refund (late)"},
                              {3, 2, "(5%)"}},
                             {});
    EXPECT_EQ(heard.lines, (Lines{"Sheet 1 of 1: Budget.", "3/1/2024: Item, Rent; Amount, $1,200.",
                                  "3/2/2024: Item, Fee; Amount, ($12.50).", "Item, Refund (late); Amount, (5%)."}));
    EXPECT_EQ(heard.spoken, (Lines{"Sheet 1 of 1: Budget.", "1 March 2024: Item, Rent; Amount, $1,200.",
                                   "2 March 2024: Item, Fee; Amount, -$12.50.", "Item, Refund (late); Amount, -5%."}));
}

// The index counts from zero, so (1, 5) gives "Sheet 2 of 5". The name is trimmed and closed with
// a period unless it already ends with a mark of its own; a blank name leaves only the count.
TEST(TableReading, SheetNames) {
    EXPECT_EQ(SheetNameSentence(1, 5, "Costs"), "Sheet 2 of 5: Costs.");
    EXPECT_EQ(SheetNameSentence(0, 1, " Q1 totals? "), "Sheet 1 of 1: Q1 totals?");
    EXPECT_EQ(SheetNameSentence(0, 2, " "), "Sheet 1 of 2.");
}

// Values here include grouped and currency amounts, bracketed negatives, percentages, exponents,
// dates, times, a euro sign, a no-break space, a Unicode minus, TRUE and error codes. Words,
// ordinals, a lone sign, a number with a unit and lowercase true count as text.
TEST(TableReading, WhatShowsAValue) {
    for (const char* value : {"1,200", "$1,200.50", "(12)", "-4", "76.9%", "1.5E+10", "3/1/2024", "2024-03-01", "10:30",
                              "\u20ac 12", "12\u00a0345", "\u221212", "TRUE", "#N/A", "#DIV/0!"})
        EXPECT_TRUE(ShowsValue(value, false)) << value;
    for (const char* text : {"Amount", "1st", "Q1", "n/a", "#hashtag", "E", "e5", "-", "$", "12 kg", "true"})
        EXPECT_FALSE(ShowsValue(text, false)) << text;
    // With the second argument true, "March 1" also counts as a value.
    EXPECT_TRUE(ShowsValue("March 1", true));
}

}  // namespace
}  // namespace tonalith
