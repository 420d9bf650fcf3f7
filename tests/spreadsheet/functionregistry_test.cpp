// The one list of worksheet functions: names found, and the numbers .xlsb formulas call them by
// agree with Excel's own table of function numbers.
#include "spreadsheet/formula/formulafunctions.h"
#include "spreadsheet/xlsb/xlsbformula.h"
#include "xlsbwriter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tonalith::formula {
namespace {

// Excel's function numbers (its Ftab table) for the functions calculated here, written out from
// that table rather than from this program's list. A function Excel added later has none: a file
// calls it by name.
const std::map<std::string, int> ExcelNumbers = {
    {"COUNT", 0},         {"IF", 1},           {"ISNA", 2},         {"ISERROR", 3},       {"SUM", 4},
    {"AVERAGE", 5},       {"MIN", 6},          {"MAX", 7},          {"ROW", 8},           {"COLUMN", 9},
    {"NA", 10},           {"NPV", 11},         {"STDEV", 12},       {"DOLLAR", 13},       {"FIXED", 14},
    {"PI", 19},           {"SQRT", 20},        {"EXP", 21},         {"LN", 22},           {"LOG10", 23},
    {"ABS", 24},          {"INT", 25},         {"SIGN", 26},        {"ROUND", 27},        {"LOOKUP", 28},
    {"INDEX", 29},        {"REPT", 30},        {"MID", 31},         {"LEN", 32},          {"VALUE", 33},
    {"TRUE", 34},         {"FALSE", 35},       {"AND", 36},         {"OR", 37},           {"NOT", 38},
    {"MOD", 39},          {"VAR", 46},         {"TEXT", 48},        {"PV", 56},           {"FV", 57},
    {"NPER", 58},         {"PMT", 59},         {"RATE", 60},        {"IRR", 62},          {"MATCH", 64},
    {"DATE", 65},         {"TIME", 66},        {"DAY", 67},         {"MONTH", 68},        {"YEAR", 69},
    {"WEEKDAY", 70},      {"HOUR", 71},        {"MINUTE", 72},      {"SECOND", 73},       {"NOW", 74},
    {"ROWS", 76},         {"COLUMNS", 77},     {"OFFSET", 78},      {"SEARCH", 82},       {"TRANSPOSE", 83},
    {"TYPE", 86},         {"CHOOSE", 100},     {"HLOOKUP", 101},    {"VLOOKUP", 102},     {"LOG", 109},
    {"CHAR", 111},        {"LOWER", 112},      {"UPPER", 113},      {"PROPER", 114},      {"LEFT", 115},
    {"RIGHT", 116},       {"EXACT", 117},      {"TRIM", 118},       {"REPLACE", 119},     {"SUBSTITUTE", 120},
    {"CODE", 121},        {"FIND", 124},       {"ISERR", 126},      {"ISTEXT", 127},      {"ISNUMBER", 128},
    {"ISBLANK", 129},     {"T", 130},          {"N", 131},          {"DATEVALUE", 140},   {"TIMEVALUE", 141},
    {"INDIRECT", 148},    {"CLEAN", 162},      {"IPMT", 167},       {"PPMT", 168},        {"COUNTA", 169},
    {"PRODUCT", 183},     {"FACT", 184},       {"STDEVP", 193},     {"VARP", 194},        {"TRUNC", 197},
    {"ROUNDUP", 212},     {"ROUNDDOWN", 213},  {"RANK", 216},       {"ADDRESS", 219},     {"TODAY", 221},
    {"MEDIAN", 227},      {"SUMPRODUCT", 228}, {"ERROR.TYPE", 261}, {"COMBIN", 276},      {"EVEN", 279},
    {"FLOOR", 285},       {"CEILING", 288},    {"ODD", 298},        {"CORREL", 307},      {"SUMSQ", 321},
    {"LARGE", 325},       {"SMALL", 326},      {"QUARTILE", 327},   {"PERCENTILE", 328},  {"MODE", 330},
    {"CONCATENATE", 336}, {"POWER", 337},      {"SUBTOTAL", 344},   {"SUMIF", 345},       {"COUNTIF", 346},
    {"COUNTBLANK", 347},  {"DATEDIF", 351},    {"AVERAGEA", 361},   {"MAXA", 362},        {"QUOTIENT", 417},
    {"ISEVEN", 420},      {"ISODD", 421},      {"MROUND", 422},     {"EDATE", 449},       {"EOMONTH", 450},
    {"YEARFRAC", 451},    {"WEEKNUM", 465},    {"WORKDAY", 471},    {"NETWORKDAYS", 472}, {"GCD", 473},
    {"IFERROR", 480},     {"COUNTIFS", 481},   {"SUMIFS", 482},     {"AVERAGEIF", 483},   {"AVERAGEIFS", 484},
};

// For each entry in Functions(), checks that lookup by name returns the entry's own position and
// that its argument bounds are ordered. A function with an Excel number must carry exactly that
// number, and the number must map back to it. A small .xlsb token stream calling the function must
// then read back as its name.
TEST(FunctionRegistry, NamesAndXlsbNumbersAgree) {
    // Gathers every xlsbNumber seen so far, so a second function claiming one already taken fails
    // the insert below.
    std::set<int> numbers;
    for (const FunctionInfo& info : Functions()) {
        SCOPED_TRACE(std::string(info.name));
        // The expected index is the entry's pointer distance from the table's start. If a name
        // appeared twice, the later entry would find the earlier one and fail here.
        EXPECT_EQ(FindFunction(info.name), static_cast<uint32_t>(&info - Functions().data()));
        EXPECT_LE(info.fewest, info.most);
        EXPECT_FALSE(info.arguments.empty());
        const auto excel = ExcelNumbers.find(std::string(info.name));
        // A newer function has no Excel number, since files call it by name, so it must be missing
        // from ExcelNumbers. The number checks below apply only to numbered functions, hence the
        // continue.
        if (info.newer()) {
            EXPECT_EQ(excel, ExcelNumbers.end()) << "has a number in Excel's table";
            continue;
        }
        // ASSERT rather than EXPECT, because excel is dereferenced below and must not be end(). A
        // failure here returns from the whole test, not just this function's iteration.
        ASSERT_NE(excel, ExcelNumbers.end()) << "has no number in Excel's table";
        EXPECT_EQ(info.xlsbNumber, excel->second);
        EXPECT_TRUE(numbers.insert(info.xlsbNumber).second) << "shares its number";
        // The cast matches the two-byte number the call token carries. Looked up that way, the
        // number must resolve to the same table index as the name.
        EXPECT_EQ(FindXlsbFunction(static_cast<uint16_t>(info.xlsbNumber)), FindFunction(info.name));

        // The .xlsb formula reader names the function by that number.
        namespace ptg = testkit::xlsb::ptg;
        // Pushes one integer token per required argument, then a variable-argument call token with
        // that count. With fewest 2, the stream is Int(1), Int(2), FuncVar(2, number) and the
        // expected text is NAME(1,2). With fewest 0, it is FuncVar(0, number) alone and the text
        // is NAME().
        std::string tokens;
        std::string expected = std::string(info.name) + "(";
        for (unsigned i = 0; i < info.fewest; ++i) {
            tokens += ptg::Int(static_cast<uint16_t>(i + 1));
            // The comma is prefixed to every argument but the first, giving "1,2,3" with no
            // leading or trailing comma.
            expected += (i ? "," : "") + std::to_string(i + 1);
        }
        tokens += ptg::FuncVar(info.fewest, static_cast<uint16_t>(info.xlsbNumber));
        // The closing parenthesis is added only here, so it also closes a call with no arguments.
        EXPECT_EQ(xlsb::FormulaText(tokens, 0, 0, {}), expected + ")");
    }
}

}  // namespace
}  // namespace tonalith::formula
