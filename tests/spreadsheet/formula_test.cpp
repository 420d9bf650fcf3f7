// The formula evaluator on a small workbook: each formula with the value Excel gives.
#include "spreadsheet/formula/formulabook.h"

#include <gtest/gtest.h>

#include <string>

namespace tonalith::formula {
namespace {

// Data (sheet 0):      A        B      C         D
//   1                  10       1.5    apple     45306 (15 January 2024)
//   2                  20       2.5    Banana    0.5625 (13:30)
//   3                  30       -3     cherry    "2"
//   4                  "text"          "  a  b " TRUE
//   5                  (empty)
//   6                  TRUE
// Row 2 is hidden.
// 'My Sheet' (sheet 1): A1 100, B1 =A1*2; in C: 5, =SUBTOTAL(9,C1), =_xlfn.AGGREGATE(9,0,C1), 7 in a
// hidden row, 100 stored as the result of a SUBTOTAL.
FormulaBook fixture() {
    // Two sheets, Data at index 0 and 'My Sheet' at index 1. The last argument is the moment
    // TODAY() and NOW() see: the cases below expect 45500 and 45500.25 from them, so TODAY() drops
    // the time of day.
    FormulaBook book({"Data", "My Sheet"}, false, 45500.25);
    // Both helpers write only to sheet 0, with zero-based row and column, so number(0, 0, 10) sets
    // Data!A1 and text(3, 2, ...) sets Data!C4.
    const auto number = [&](uint32_t row, uint32_t column, double value) {
        book.setValue(0, row, column, Value::Num(value));
    };
    const auto text = [&](uint32_t row, uint32_t column, const char* value) {
        book.setValue(0, row, column, Value::Str(value));
    };
    // Column A holds 10, 20, 30 and text in A1:A4. A5 is never set, and it is the empty cell that
    // "A5+1" = 1, "A5=\"\"" = TRUE and "ISBLANK(A5)" rely on.
    number(0, 0, 10), number(1, 0, 20), number(2, 0, 30), text(3, 0, "text");
    // A6 holds TRUE. Inside a range it is not counted as a number, so COUNT(A1:A6) is 3 and
    // SUM(A1:A6) is 60. COUNTA still counts it, giving 5.
    book.setValue(0, 5, 0, Value::Bool(true));
    number(0, 1, 1.5), number(1, 1, 2.5), number(2, 1, -3);
    text(0, 2, "apple"), text(1, 2, "Banana"), text(2, 2, "cherry"), text(3, 2, "  a  b ");
    // D1 is the serial of 15 January 2024 and D2 is 13.5 / 24 = 0.5625, half past one in the
    // afternoon. D3 is the text "2", which is why ISNUMBER(D3) is FALSE and ISTEXT(D3) is TRUE.
    number(0, 3, 45306), number(1, 3, 0.5625), text(2, 3, "2");
    book.setValue(0, 3, 3, Value::Bool(true));
    // Index 1 is row 2, holding 20. SUBTOTAL(109,A1:A3) gives 10 + 30 = 40, while
    // SUBTOTAL(9,A1:A3) still gives 60.
    book.setRowHidden(0, 1);
    book.setValue(1, 0, 0, Value::Num(100));
    // B1 gets no stored result, so the 200 that 'My Sheet'!B1 yields must come from calculating
    // A1*2.
    book.setFormula(1, 0, 1, "A1*2", std::nullopt);
    book.setValue(1, 0, 2, Value::Num(5));
    // C2 and C3 are a SUBTOTAL and an AGGREGATE over C1. SUBTOTAL(9,'My Sheet'!C1:C5) leaves them
    // and C5 out, giving 5 + 7 = 12.
    book.setFormula(1, 1, 2, "SUBTOTAL(9,C1)", std::nullopt);
    book.setFormula(1, 2, 2, "_xlfn.AGGREGATE(9,0,C1)", std::nullopt);
    book.setValue(1, 3, 2, Value::Num(7));
    // Hides 'My Sheet' row 4, holding 7. SUBTOTAL(109,'My Sheet'!C1:C5) therefore drops it too and
    // gives 5.
    book.setRowHidden(1, 3);
    // The trailing true marks this stored 100 as a SUBTOTAL's result. SUBTOTAL skips it, but plain
    // SUM('My Sheet'!C1:C2,'My Sheet'!C4:C5) counts it: 5 + 5 + 7 + 100 = 117.
    book.setValue(1, 4, 2, Value::Num(100), true);
    return book;
}

// Renders a result the way the expected strings are written. An absent value means the book gave
// the cell no value, which is distinct from the text "(empty)".
std::string shown(const std::optional<Value>& value) {
    if (!value)
        return "(not calculated)";
    // Booleans keep their truth in the number field, so any nonzero number reads TRUE. Text is
    // quoted so that "\"2\"" and the number 2 never compare equal.
    switch (value->kind) {
    case Kind::Number: return NumberText(value->number);
    case Kind::Text: return "\"" + value->text + "\"";
    case Kind::Boolean: return value->number != 0 ? "TRUE" : "FALSE";
    case Kind::Error: return std::string(ErrorText(value->error));
    // An Empty kind leaves the switch and reaches the final return, shown as "(empty)".
    case Kind::Empty: break;
    }
    return "(empty)";
}

// Calculates text as a formula in Data!H10.
std::string calculate(const std::string& text) {
    // A fresh fixture on each call means no case's formula can see another's. H10 is row 9, column
    // 7 counted from zero, so ROW()&","&COLUMN() gives "10,8", and "H10+1" refers to its own cell.
    FormulaBook book = fixture();
    book.setFormula(0, 9, 7, text, std::nullopt);
    // finish() comes after every cell is set and before calculated() is read, the order every test
    // here keeps.
    book.finish();
    return shown(book.calculated(0, 9, 7));
}

// One row of a table: the formula without its leading "=", and the result exactly as shown()
// renders it, errors by their Excel text.
struct Case {
    const char* formula;
    const char* result;
};

TEST(FormulaEvaluator, GivesWhatExcelGives) {
    // Each formula is placed alone in Data!H10 of its own fixture. Its result is compared against
    // the layout drawn above the fixture, with row 2 hidden.
    const Case cases[] = {
        // Operators, precedence and coercion.
        {"1+2*3", "7"},
        {"-2^2", "4"},
        {"2^3^2", "64"},
        {"50%*A1", "5"},
        {"\"3\"+4", "7"},
        {"TRUE+1", "2"},
        {"A5+1", "1"},
        {"A4+1", "#VALUE!"},
        {"1/0", "#DIV/0!"},
        {"A1&\"-\"&B1", "\"10-1.5\""},
        {"1/3&\"\"", "\"0.333333333333333\""},
        {"\"abc\"=\"ABC\"", "TRUE"},
        {"\"a\"<\"b\"", "TRUE"},
        {"1<\"a\"", "TRUE"},
        {"\"z\"<TRUE", "TRUE"},
        {"A5=0", "TRUE"},
        {"A5=\"\"", "TRUE"},
        {"1<>1", "FALSE"},
        {"0.1+0.2=0.3", "TRUE"},
        {"A1", "10"},
        {"A5", "0"},
        {"$A$2+A$3", "50"},
        {"'My Sheet'!B1", "200"},
        {"'my sheet'!A1+Data!A1", "110"},
        {"Nowhere!A1", "#REF!"},
        {"#N/A", "#N/A"},
        // Aggregates.
        {"SUM(A1:A6)", "60"},
        {"SUM(A:A)", "60"},
        {"SUM(1:2)", "45340.5625"},
        {"SUM(A1:B3,5)", "66"},
        {"SUM(\"2\",TRUE)", "3"},
        {"SUM(A1,\"x\")", "#VALUE!"},
        {"AVERAGE(A1:A6)", "20"},
        {"AVERAGE(A5)", "#DIV/0!"},
        {"MIN(A1:B3)", "-3"},
        {"MAX(A1:B3)", "30"},
        {"MAX(A5)", "0"},
        {"COUNT(A1:A6)", "3"},
        {"COUNT(1,\"2\",\"x\",TRUE)", "3"},
        {"COUNTA(A1:A6)", "5"},
        {"COUNTBLANK(A1:A6)", "1"},
        {"PRODUCT(A1:A3)", "6000"},
        {"SUMPRODUCT(A1:A3,B1:B3)", "-25"},
        {"SUMPRODUCT((A1:A3>15)*B1:B3)", "-0.5"},
        {"MEDIAN(A1:A3,100)", "25"},
        {"LARGE(A1:A3,1)", "30"},
        {"SMALL(A1:B3,2)", "1.5"},
        {"SMALL(A1:A3,4)", "#NUM!"},
        {"RANK(20,A1:A3)", "2"},
        {"RANK(20,A1:A3,1)", "2"},
        {"RANK(25,A1:A3)", "#N/A"},
        {"STDEV(A1:A3)", "10"},
        {"VAR(A1:A3)", "100"},
        {"SUBTOTAL(9,A1:A3)", "60"},
        {"SUBTOTAL(101,A1:A3)", "20"},
        {"SUBTOTAL(3,A1:A6)", "5"},
        // 101-111 leave hidden rows out, 1-11 do not; both leave out SUBTOTAL and AGGREGATE
        // cells, calculated or stored.
        {"SUBTOTAL(109,A1:A3)", "40"},
        {"SUBTOTAL(2,A1:A3)&SUBTOTAL(102,A1:A3)", "\"32\""},
        {"SUBTOTAL(103,A1:A6)", "4"},
        {"SUBTOTAL(104,A1:A3)&SUBTOTAL(105,A2:A3)", "\"3030\""},
        {"SUBTOTAL(9,'My Sheet'!C1:C5)", "12"},
        {"SUBTOTAL(109,'My Sheet'!C1:C5)", "5"},
        {"SUM('My Sheet'!C1:C2,'My Sheet'!C4:C5)", "117"},
        {"SUBTOTAL(9,'My Sheet'!C3)", "0"},
        // Conditions.
        {"COUNTIF(A1:A6,\">15\")", "2"},
        {"COUNTIF(C1:C3,\"b*\")", "1"},
        {"COUNTIF(C1:C3,\"?????\")", "1"},
        {"COUNTIF(A1:A6,\"\")", "1"},
        {"COUNTIF(A1:A6,\"<>\")", "5"},
        {"COUNTIF(A1:A6,TRUE)", "1"},
        {"COUNTIFS(A1:A3,\">5\",B1:B3,\">0\")", "2"},
        {"SUMIF(A1:A3,\">=20\")", "50"},
        {"SUMIF(C1:C3,\"<>apple\",A1:A3)", "50"},
        {"SUMIFS(A1:A3,B1:B3,\"<2\",C1:C3,\"*e*\")", "40"},
        {"AVERAGEIF(A1:A3,\">10\")", "25"},
        {"AVERAGEIFS(A1:A3,B1:B3,\">100\")", "#DIV/0!"},
        // Rounding and arithmetic functions.
        {"ROUND(2.675,2)", "2.68"},
        {"ROUND(-2.5,0)", "-3"},
        {"ROUND(1234.5,-2)", "1200"},
        {"ROUNDUP(1.21,1)", "1.3"},
        {"ROUNDUP(-1.21,1)", "-1.3"},
        {"ROUNDDOWN(1.29,1)", "1.2"},
        {"INT(-1.5)", "-2"},
        {"TRUNC(-1.59,1)", "-1.5"},
        {"ABS(-3)", "3"},
        {"MOD(-7,3)", "2"},
        {"MOD(7,0)", "#DIV/0!"},
        {"POWER(2,10)", "1024"},
        {"SQRT(-1)", "#NUM!"},
        {"SIGN(-0.5)", "-1"},
        // Logic.
        {"IF(A1>5,\"big\",\"small\")", "\"big\""},
        {"IF(FALSE,1)", "FALSE"},
        {"IF(A1,,2)", "0"},
        {"IF(A4>0,1,2)", "1"},
        {"IF(1/0,1,2)", "#DIV/0!"},
        {"_xlfn.IFS(A1>20,\"a\",A1>5,\"b\")", "\"b\""},
        {"_xlfn.IFS(A1>20,\"a\")", "#N/A"},
        {"IFERROR(1/0,\"none\")", "\"none\""},
        {"_xlfn.IFNA(VLOOKUP(99,A1:B3,2,FALSE),\"missing\")", "\"missing\""},
        {"_xlfn.IFNA(1/0,1)", "#DIV/0!"},
        {"AND(A1:A3)", "TRUE"},
        {"AND(TRUE,0)", "FALSE"},
        {"OR(A5)", "#VALUE!"},
        {"_xlfn.XOR(TRUE,TRUE,TRUE)", "TRUE"},
        {"NOT(A1)", "FALSE"},
        {"ISBLANK(A5)", "TRUE"},
        {"ISBLANK(\"\")", "FALSE"},
        {"ISNUMBER(D3)", "FALSE"},
        {"ISTEXT(D3)", "TRUE"},
        {"ISERROR(1/0)", "TRUE"},
        {"TRUE()&FALSE()", "\"TRUEFALSE\""},
        {"VLOOKUP(20,A1:C3,3,FALSE())", "\"Banana\""},
        {"NA()", "#N/A"},
        {"ISNA(NA())&ISNA(1/0)&ISNA(1)", "\"TRUEFALSEFALSE\""},
        {"ISERR(NA())&ISERR(1/0)&ISERR(\"x\")", "\"FALSETRUEFALSE\""},
        {"ISNA(NOSUCH(1))", "(not calculated)"},
        // Text.
        {"CONCATENATE(C1,\" \",A1)", "\"apple 10\""},
        {"_xlfn.CONCAT(A1:A3,\"!\")", "\"102030!\""},
        {"_xlfn.TEXTJOIN(\", \",TRUE,A1:A5)", "\"10, 20, 30, text\""},
        {"_xlfn.TEXTJOIN(\"-\",FALSE,A4:A5,1)", "\"text--1\""},
        {"LEFT(C1,3)&RIGHT(C2)&MID(C3,2,3)", "\"appaher\""},
        {"LEFT(C1)", "\"a\""},
        {"MID(C1,10,2)", "\"\""},
        {"LEN(\"naïve\")", "5"},
        {"UPPER(C2)&LOWER(C2)", "\"BANANAbanana\""},
        {"PROPER(\"hello wORLD-wide\")", "\"Hello World-Wide\""},
        {"TRIM(C4)", "\"a b\""},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", "\"a+b+c\""},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", "\"a-b+c\""},
        {"REPT(\"ab\",3)", "\"ababab\""},
        {"REPT(\"ab\",20000)", "#VALUE!"},
        {"FIND(\"n\",C2)", "3"},
        {"FIND(\"N\",C2)", "#VALUE!"},
        {"SEARCH(\"N\",C2)", "3"},
        {"SEARCH(\"a?a\",C2)", "2"},
        {"TEXT(1234.567,\"#,##0.00\")", "\"1,234.57\""},
        {"TEXT(D1,\"yyyy-mm-dd\")", "\"2024-01-15\""},
        {"TEXT(0.25,\"0%\")", "\"25%\""},
        {"VALUE(\"1,234.5\")", "1234.5"},
        {"VALUE(\"12%\")", "0.12"},
        {"VALUE(\"abc\")", "#VALUE!"},
        {"EXACT(\"a\",\"A\")&EXACT(C1,\"apple\")", "\"FALSETRUE\""},
        {"CHAR(65)&CHAR(128)&CODE(\"€\")&CODE(\"A\")", "\"A€12865\""},
        {"CHAR(0)", "#VALUE!"},
        {"REPLACE(\"abcdef\",3,2,\"XY\")&REPLACE(\"ab\",9,1,\"c\")", "\"abXYefabc\""},
        {"CLEAN(\"a\"&CHAR(9)&\"b\")", "\"ab\""},
        {"T(C1)&T(A1)&N(A1)&N(C1)&N(TRUE)", "\"apple1001\""},
        // Dates and times.
        {"DATE(2024,1,15)", "45306"},
        {"DATE(2024,14,1)", "45689"},
        {"DATE(2024,3,0)", "45351"},
        {"DATE(1900,2,29)", "60"},
        {"DATE(1900,3,1)", "61"},
        {"DATE(1900,3,0)", "60"},
        {"YEAR(D1)", "2024"},
        {"MONTH(D1)", "1"},
        {"DAY(D1)", "15"},
        {"TIME(13,30,0)", "0.5625"},
        {"TIME(25,0,0)", "0.0416666666666667"},
        {"YEAR(D1)&\"/\"&MONTH(D1)&\"/\"&DAY(D1)", "\"2024/1/15\""},
        {"HOUR(D2)&\":\"&MINUTE(D2)&\":\"&SECOND(D2)", "\"13:30:0\""},
        {"WEEKDAY(D1)", "2"},
        {"WEEKDAY(D1,2)", "1"},
        {"WEEKDAY(D1,3)", "0"},
        {"WEEKDAY(D1,16)", "3"},
        {"WEEKDAY(1,1E+300)", "#NUM!"},
        {"SUBTOTAL(1E+300,A1:A3)", "#NUM!"},
        {"DAY(60)", "29"},
        {"TODAY()", "45500"},
        {"NOW()", "45500.25"},
        {"EDATE(DATE(2024,1,31),1)", "45351"},
        {"EOMONTH(D1,1)", "45351"},
        {"EOMONTH(D1,-1)", "45291"},
        {"DATEDIF(DATE(2020,5,20),D1,\"Y\")", "3"},
        {"DATEDIF(DATE(2020,5,20),D1,\"M\")", "43"},
        {"DATEDIF(DATE(2020,5,20),D1,\"D\")", "1335"},
        {"DATEDIF(DATE(2020,5,20),D1,\"MD\")", "26"},
        {"DATEDIF(DATE(2020,5,20),D1,\"YM\")", "7"},
        {"DATEDIF(D1,DATE(2020,5,20),\"D\")", "#NUM!"},
        // Lookups and references.
        {"VLOOKUP(20,A1:C3,3,FALSE)", "\"Banana\""},
        {"VLOOKUP(25,A1:C3,2)", "2.5"},
        {"VLOOKUP(5,A1:C3,2)", "#N/A"},
        {"VLOOKUP(20,A1:C3,4,FALSE)", "#REF!"},
        // Approximate lookups search by halves, so unsorted values give Excel's answer.
        {"VLOOKUP(35,{10,\"a\";90,\"b\";20,\"c\";30,\"d\";40,\"e\"},2)", "\"d\""},
        {"MATCH(35,{10,90,20,30,40})", "4"},
        {"MATCH(5,{30,20,10},-1)", "3"},
        {"HLOOKUP(\"b\",{\"a\",\"z\",\"c\";1,2,3},2)", "1"},
        {"HLOOKUP(\"banana\",C2:D3,2,FALSE)", "\"cherry\""},
        {"MATCH(\"b*\",C1:C3,0)", "2"},
        {"MATCH(25,A1:A3)", "2"},
        {"MATCH(25,A1:A3,0)", "#N/A"},
        {"INDEX(A1:C3,2,3)", "\"Banana\""},
        {"INDEX(A1:A3,3)", "30"},
        {"SUM(INDEX(A1:B3,0,2))", "1"},
        {"INDEX(A1:A3,4)", "#REF!"},
        {"_xlfn.XLOOKUP(\"cherry\",C1:C3,A1:A3)", "30"},
        {"_xlfn.XLOOKUP(\"kiwi\",C1:C3,A1:A3,\"none\")", "\"none\""},
        {"_xlfn.XLOOKUP(25,A1:A3,C1:C3,,1)", "\"cherry\""},
        {"_xlfn.XLOOKUP(25,A1:A3,C1:C3,,-1)", "\"Banana\""},
        {"OFFSET(A1,2,0)", "30"},
        {"SUM(OFFSET(B1,0,-1,3,1))", "60"},
        {"OFFSET(A1,2000000,0)", "#REF!"},
        {"OFFSET(A1,-1,0)&OFFSET(A1,0,0,0)", "#REF!"},
        {"INDIRECT(\"A2\")&INDIRECT(\"'My Sheet'!A1\")", "\"20100\""},
        {"SUM(INDIRECT(\"A1:A\"&3))", "60"},
        {"INDIRECT(\"Nowhere!A1\")", "#REF!"},
        {"INDIRECT(\"1+1\")", "#REF!"},
        {"INDIRECT(\"R1C1\",FALSE)", "(not calculated)"},
        {"CHOOSE(2,\"a\",\"b\",\"c\")", "\"b\""},
        {"CHOOSE(4,\"a\",\"b\",\"c\")", "#VALUE!"},
        {"ROW()&\",\"&COLUMN()", "\"10,8\""},
        {"ROW(B3:C5)+COLUMN(C3)", "6"},
        {"ROWS(A1:C3)*COLUMNS(A1:C3)", "9"},
        {"ROWS(A:A)", "1048576"},
        {"SUM({1,2;3,4})", "10"},
        // Newer functions are stored with a prefix; Excel does not know their bare names.
        {"IFS(TRUE,1)", "#NAME?"},
        {"_xlfn.STDEV.S(A1:A3)+STDEV.S(A1:A3)", "#NAME?"},
        // What cannot be calculated here is never given a value.
        {"NOSUCHFUNCTION(1)", "(not calculated)"},
        {"[1]Sheet1!A1", "(not calculated)"},
        {"Data:Other!A1", "(not calculated)"},
        {"TaxRate*2", "(not calculated)"},
        {"IFERROR(NOSUCH(1),0)", "(not calculated)"},
        {"A1:A3*2", "(not calculated)"},
        {"SUM(1,", "(not calculated)"},
        {"H10+1", "(not calculated)"},
    };
    // The failure message puts "=" before the formula, so a failing row can be read as it would be
    // typed.
    for (const Case& c : cases) {
        EXPECT_EQ(calculate(c.formula), c.result) << "=" << c.formula;
    }
}

// A range is as large as it is written: its cells past the sheet's data are empty cells of it,
// on sheets of any size.
TEST(FormulaEvaluator, RangesPastTheDataAreEmptyCells) {
    // A1:A100 holds five cells with something in them (A1–A4 and A6), so COUNTIF(A1:A100,"") is
    // 100 − 5 = 95. A1:D100 has 400 cells and 5 + 3 + 4 + 4 = 16 filled, so COUNTBLANK gives 384.
    const Case cases[] = {
        {"VLOOKUP(20,A1:F3,6,FALSE)", "0"},
        {"HLOOKUP(10,A1:B30,20,FALSE)", "0"},
        {"VLOOKUP(20,A1:F3,7,FALSE)", "#REF!"},
        {"INDEX(A1:A100,50)", "0"},
        {"COUNTIF(A1:A100,\"\")", "95"},
        {"COUNTIF(B1:B100,\"<>5\")", "100"},
        {"COUNTIFS(A1:A100,\"\",B1:B100,\"\")", "95"},
        {"COUNTIFS(A1:A100,\"\",B1:B100,\"<0\")", "0"},
        {"SUMIF(D1:D100,\"<>x\",A1:A100)", "60"},
        {"SUMPRODUCT(--(A1:A100=\"\"))", "95"},
        {"SUMPRODUCT((A1:A100>15)*(A1:A100<100))", "2"},
        {"COUNTBLANK(A1:D100)", "384"},
        // Sheets of other sizes: the other sheet's data ends in row 5.
        {"_xlfn.XLOOKUP(30,A1:A10,'My Sheet'!A1:A10)", "0"},
        {"_xlfn.XLOOKUP(10,A1:A10,'My Sheet'!A1:A10)", "100"},
        {"SUMPRODUCT(A1:A10,'My Sheet'!A1:A10)", "1000"},
        {"SUMPRODUCT(A1:A10,'My Sheet'!A1:A9)", "#VALUE!"},
        // Empty cells in the order they stand.
        {"_xlfn.TEXTJOIN(\"-\",FALSE,C3:F4)", "\"cherry-2---  a  b -TRUE--\""},
        {"_xlfn.TEXTJOIN(\",\",FALSE,A5:A8)", "\",TRUE,,\""},
    };
    // Each case again gets a fresh fixture through calculate(), so ranges reaching past row 6 see
    // only the fixture's own data.
    for (const Case& c : cases) {
        EXPECT_EQ(calculate(c.formula), c.result) << "=" << c.formula;
    }
}

// Inside an argument that takes an array, a function given a range or an array for one value
// is called for each of its values; elsewhere it takes the cell of its own row or column.
TEST(FormulaEvaluator, FunctionsOverArraysWhereArraysAreWorkedOut) {
    // LEN over C1:C3 gives 5 + 6 + 6 = 17. Over A1:A100 it gives 2 + 2 + 2 + 4 + 4 = 14, where
    // TRUE counts as its four letters and the empty cells add 0.
    const Case cases[] = {
        {"SUMPRODUCT(--ISNUMBER(A1:A6))", "3"},
        {"SUMPRODUCT(LEN(C1:C3))", "17"},
        {"SUMPRODUCT(LEN(A1:A100))", "14"},
        {"SUMPRODUCT(--(LEN(A1:A100)=0))", "95"},
        {"SUMPRODUCT(IF(A1:A3>15,1,0))", "2"},
        {"SUMPRODUCT(ROUND(B1:B3,0))", "2"},
        {"SUMPRODUCT(--ISNUMBER(SEARCH(\"an\",C1:C3)))", "1"},
        {"SUMPRODUCT(--ISBLANK(A1:A10))", "5"},
        {"SUMPRODUCT(COUNTIF(A1:A6,{10,30,99}))", "2"},
        {"SUMPRODUCT(LEN({\"ab\",\"cde\"})*{1;2})", "15"},
        {"INDEX(LEN(C1:C3),2)", "6"},
        {"MATCH(6,LEN(C1:C3),0)", "2"},
        {"SUMPRODUCT(ISERROR(1/(A1:A3-20))*1)", "1"},
        // Not inside such an argument: the range gives the cell in the formula's row, and none
        // is in row 10 here.
        {"LEN(C1:C3)", "#VALUE!"},
        {"SUM(LEN(C1:C3))", "#VALUE!"},
    };
    // A range passed straight to LEN outside SUMPRODUCT picks the cell in row 10, and none of
    // C1:C3 is there, hence #VALUE!.
    for (const Case& c : cases) {
        EXPECT_EQ(calculate(c.formula), c.result) << "=" << c.formula;
    }
}

// Over ranges as large as a sheet, the work grows with the cells that hold something.
TEST(FormulaEvaluator, WholeSheetRangesCostWhatTheyHold) {
    // A whole sheet is 16384 columns × 1048576 rows = 17179869184 cells. With two of them holding
    // text, blank counts come to 17179869182 and "<>x" counts every cell. The last case is
    // expected to get no value at all.
    const Case cases[] = {
        {"COUNTIF(S!A1:XFD1048576,\"\")", "17179869182"},
        {"COUNTIF(S!A1:XFD1048576,\"<>x\")", "17179869184"},
        {"COUNTIFS(S!A1:XFD1048576,\"\",S!A1:XFD1048576,\"<>b\")", "17179869182"},
        {"SUMIF(S!A1:XFD1048576,\"<>x\")", "0"},
        {"COUNTBLANK(S!A:XFD)", "17179869182"},
        {"_xlfn.TEXTJOIN(\",\",TRUE,S!A1:XFD1048576)", "\"a,b\""},
        {"_xlfn.TEXTJOIN(\",\",FALSE,S!A1:XFD1048576)", "#VALUE!"},
        {"SUMPRODUCT(--(S!A1:A1000=\"\"))", "999"},
        {"SUMPRODUCT(--ISBLANK(S!B1:B1000))", "1000"},
        {"SUMPRODUCT(S!A:XFD,S!A:XFD)", "0"},
        {"SUMPRODUCT(--(S!A:XFD=\"\"))", "(not calculated)"},
    };
    // Each case has its own two-sheet book and puts its formula in T!A1, reading sheet S. Row
    // 1048575, column 16383 counted from zero is XFD1048576, the sheet's last cell.
    for (const Case& c : cases) {
        FormulaBook book({"S", "T"}, false, 0);
        book.setValue(0, 0, 0, Value::Str("a"));
        // Placing "b" in the far corner makes every whole-sheet range span the full size, not just
        // up to A1.
        book.setValue(0, 1048575, 16383, Value::Str("b"));
        book.setFormula(1, 0, 0, c.formula, std::nullopt);
        book.finish();
        EXPECT_EQ(shown(book.calculated(1, 0, 0)), c.result) << "=" << c.formula;
    }
}

// Text becomes a number where Excel converts it: dates, times, fractions and bracketed numbers
// as well as plain numbers, in formulas and in criteria.
TEST(FormulaEvaluator, TextThatIsADateOrATimeIsANumber) {
    // "2024-03-01" becomes 45352, so adding 1 gives 45353. "1/2" becomes 45293, which is 2 January
    // 2024, thirteen days before D1's 45306. In the criteria cases only D1 passes ">2024-01-01",
    // so the SUMIFS sums just A1 = 10. D2's 0.5625 is not below 1:00 PM (0.5417), so that count is
    // 0.
    const Case cases[] = {
        {"\"2024-03-01\"+1", "45353"},
        {"VALUE(\"12:00\")", "0.5"},
        {"YEAR(\"March 5, 2024\")", "2024"},
        {"EDATE(\"2024-01-31\",12)", "45688"},
        {"HOUR(\"3:30 PM\")", "15"},
        {"VALUE(\"3/1/2024\")&\"/\"&VALUE(\"5-Mar-24\")&\"/\"&VALUE(\"Mar 5 2024\")", "\"45352/45356/45356\""},
        {"VALUE(\"2024-03-01 18:00\")", "45352.75"},
        {"VALUE(\"1/2\")", "45293"},
        {"VALUE(\"1 1/2\")", "1.5"},
        {"\"0 1/4\"+0", "0.25"},
        {"VALUE(\"(5)\")", "-5"},
        {"VALUE(\"($1,000)\")", "-1000"},
        {"VALUE(\"2/30/2024\")", "#VALUE!"},
        {"VALUE(\"25:00\")", "#VALUE!"},
        {"VALUE(\"13:00 PM\")", "#VALUE!"},
        {"\"Mar\"+1", "#VALUE!"},
        {"COUNTIF(D1:D4,\">2024-01-01\")", "1"},
        {"SUMIFS(A1:A4,D1:D4,\">=1/1/2024\")", "10"},
        {"COUNTIF(D1:D4,\"<1:00 PM\")", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calculate(c.formula), c.result) << "=" << c.formula;
    }
}

// A formula ending in an addition or a subtraction whose sides cancel to 15 digits is 0, as
// Excel shows it; inside the formula the difference stands.
TEST(FormulaEvaluator, SumsThatCancelAreZero) {
    // Rounding to zero applies only when the outermost operation is an addition or subtraction.
    // "1*(0.5-0.4-0.1)" ends in a multiplication, so the raw −2.77555756156289E-17 stays.
    // "1E-20+1E-20" does not cancel at all and stays 2E-20.
    const Case cases[] = {
        {"0.1+0.2-0.3", "0"},
        {"0.5-0.4-0.1", "0"},
        {"1-0.9-0.1", "0"},
        {"(1E+15+0.3)-1E+15", "0"},
        {"1*(0.5-0.4-0.1)", "-2.77555756156289E-17"},
        {"1E-20+1E-20", "2E-20"},
        {"3-1", "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calculate(c.formula), c.result) << "=" << c.formula;
    }
}

// Errors as criteria, and the cell of a whole column in the formula's own row on another sheet.
TEST(FormulaEvaluator, ErrorCriteriaAndColumnsOfOtherSheets) {
    // A date argument of 0 here, with no case reading the date. Data!H1 is a formula 1/0 with no
    // stored result, H2 and H3 hold stored errors, and A235 holds 7 for the whole-column cases.
    FormulaBook book({"Data", "Report"}, false, 0);
    book.setFormula(0, 0, 7, "1/0", std::nullopt);
    book.setValue(0, 1, 7, Value::Err(Error::Div0));
    book.setValue(0, 2, 7, Value::Err(Error::NA));
    book.setValue(0, 234, 0, Value::Num(7));
    // "#DIV/0!" as a criterion matches both the calculated H1 and the stored H2, giving 2.
    // "<>#N/A" matches the same two cells.
    const Case cases[] = {
        {"COUNTIF(Data!H1:H3,\"#DIV/0!\")", "2"},
        {"COUNTIF(Data!H1:H3,\"<>#N/A\")", "2"},
        {"Data!A:A", "7"},
        {"ABS(Data!A:A)", "7"},
    };
    // Case i goes into Report row 235 (index 234), column i. A whole-column reference like
    // Data!A:A then takes Data!A235 in that same row, which is 7, and ABS of it is also 7.
    for (uint32_t i = 0; i < std::size(cases); ++i)
        book.setFormula(1, 234, i, cases[i].formula, std::nullopt);
    book.finish();
    // Reads back by the same index after finish(), so each expected result lines up with its own
    // formula's cell.
    for (uint32_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shown(book.calculated(1, 234, i)), cases[i].result) << "=" << cases[i].formula;
}

// Financial functions against Excel's own examples, and number functions at their edges.
TEST(FormulaEvaluator, FinancialAndNumberFunctions) {
    // With a zero rate PMT is just −1000 / 10 = −100. IPMT for period 4 of a 3-period loan is
    // #NUM!. QUOTIENT truncates: −10 / 3 gives −3 and 0.3 / 0.1 gives 3, joined as "-33".
    const Case cases[] = {
        {"ROUND(PMT(0.08/12,10,10000),2)", "-1037.03"},
        {"ROUND(PMT(0.08/12,10,10000,0,1),2)", "-1030.16"},
        {"PMT(0,10,1000)", "-100"},
        {"ROUND(FV(0.06/12,10,-200,-500,1),2)", "2581.4"},
        {"ROUND(PV(0.08/12,12*20,500),2)", "-59777.15"},
        {"ROUND(NPV(0.1,-10000,3000,4200,6800),2)", "1188.44"},
        {"ROUND(IRR({-70000,12000,15000,18000,21000,26000}),4)", "0.0866"},
        {"IRR({1,2})", "#NUM!"},
        {"ROUND(RATE(4*12,-200,8000),4)", "0.0077"},
        {"ROUND(NPER(0.12/12,-100,-1000,10000,1),2)", "59.67"},
        {"ROUND(IPMT(0.1/12,1,3*12,8000),2)", "-66.67"},
        {"ROUND(IPMT(0.1,3,3,8000),2)", "-292.45"},
        {"IPMT(0.1,4,3,8000)", "#NUM!"},
        {"ROUND(PPMT(0.1/12,1,2*12,2000),2)", "-75.62"},
        {"ROUND(PPMT(0.08,10,10,200000),2)", "-27598.05"},
        {"PI()", "3.14159265358979"},
        {"LN(EXP(2))&LOG(8,2)&LOG10(1000)&LOG(100)", "\"2332\""},
        {"LN(0)", "#NUM!"},
        {"LOG(10,1)", "#DIV/0!"},
        {"QUOTIENT(-10,3)&QUOTIENT(0.3,0.1)", "\"-33\""},
        {"FACT(5)&\" \"&COMBIN(8,2)", "\"120 28\""},
        {"FACT(-1)", "#NUM!"},
        {"EVEN(1.5)&EVEN(-1)&EVEN(3)&\" \"&ODD(1.5)&ODD(2)&ODD(-1)&ODD(0)", "\"2-24 33-11\""},
        {"GCD(24,36)&GCD(5,0)", "\"125\""},
        {"GCD(-1,2)", "#NUM!"},
        {"SUMSQ(3,4)+SUMSQ(A1:A3)", "1425"},
        {"ISODD(-1)&ISEVEN(2.5)", "\"TRUETRUE\""},
        {"ISODD(\"x\")", "#VALUE!"},
        {"CEILING(2.5,1)&CEILING(-2.5,-2)&CEILING(-2.5,2)&CEILING(0.3,0.1)", "\"3-4-20.3\""},
        {"CEILING(2.5,-1)", "#NUM!"},
        {"FLOOR(3.7,2)&FLOOR(-2.5,-2)&FLOOR(-2.5,2)&FLOOR(1.58,0.1)", "\"2-2-41.5\""},
        {"FLOOR(2.5,0)", "#DIV/0!"},
        {"MROUND(10,3)&MROUND(-10,-3)&MROUND(1.3,0.2)", "\"9-91.4\""},
        {"MROUND(5,-2)", "#NUM!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calculate(c.formula), c.result) << "=" << c.formula;
    }
}

// Formulas that read formulas: shared formulas shift their relative references, long chains
// are followed past any stack depth, and loops are found rather than given a value.
TEST(FormulaEvaluator, FollowsFormulasThroughChainsSharedGroupsAndLoops) {
    // A single sheet with A1 = 1, the start of the chain below.
    FormulaBook book({"Sheet1"}, false, 0);
    book.setValue(0, 0, 0, Value::Num(1));
    constexpr uint32_t chain = 20000;
    // A2 anchors shared group 0 with the text A1+1. Each later cell of the group gets empty text
    // and takes this formula with its relative row shifted to its own position.
    book.setFormula(0, 1, 0, "A1+1", std::nullopt, FormulaBook::Shared{0});
    // Rows 3 to 20000 each add 1 to the row above, so A20000 is reached through 19999 links and
    // must equal 20000. This depth is what checks that evaluation does not fail on a deep stack.
    for (uint32_t row = 2; row < chain; ++row)
        book.setFormula(0, row, 0, "", std::nullopt, FormulaBook::Shared{0});
    // In B2 the shared $A1*10 keeps column A but moves to row 2, giving 2 × 10 = 20.
    book.setFormula(0, 0, 1, "$A1*10", std::nullopt, FormulaBook::Shared{1});
    book.setFormula(0, 1, 1, "", std::nullopt, FormulaBook::Shared{1});
    // C1 and D1 read each other, which forms a loop. C1 carries a stored 7 that the loop must not
    // turn into a calculated value.
    book.setFormula(0, 0, 2, "D1+1", Value::Num(7));
    book.setFormula(0, 0, 3, "C1+1", std::nullopt);
    // E1 only reads C1, but it still gets no value, because C1 has none.
    book.setFormula(0, 0, 4, "C1*2", std::nullopt);
    // F1 names shared group 9, which no cell anchors, so the book has no formula text for it. Its
    // stored 3 is not taken as a calculated result.
    book.setFormula(0, 0, 5, "", Value::Num(3), FormulaBook::Shared{9});  // its group's first cell is lost
    book.finish();
    // Index chain − 1 is row 20000. NumberText(chain) gives the same rendering shown() uses for
    // numbers.
    EXPECT_EQ(shown(book.calculated(0, chain - 1, 0)), NumberText(chain));
    EXPECT_EQ(shown(book.calculated(0, 1, 1)), "20");
    for (uint32_t column : {2u, 3u, 4u, 5u})
        EXPECT_EQ(shown(book.calculated(0, 0, column)), "(not calculated)") << "column " << column;
    // stored() still returns C1's saved 7 even though calculated() gives it nothing.
    EXPECT_EQ(shown(book.stored(0, 0, 2)), "7");
}

}  // namespace
}  // namespace tonalith::formula
