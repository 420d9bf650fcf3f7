/*
 * Holds the table of worksheet functions and finds entries in it two ways: by upper-case name,
 * with a binary search over the name-sorted table, and by .xlsb number, through a second index
 * built from the table on first use. Both lookups return a position in the table, not the entry
 * itself. Functions() exposes the table as a span, so a caller keeps that position and reads the
 * FunctionInfo back through it. The compile-time check below keeps the name order that the name
 * search depends on.
 */
#include "spreadsheet/formula/formulafunctions.h"

#include "spreadsheet/formula/functionbodies.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tonalith::formula {
namespace {

// In name order, for a binary search: the name, the fewest and most arguments Excel takes, how
// it takes each argument, the body, and the number .xlsb formulas call it by.
constexpr auto Table = std::to_array<FunctionInfo>({
    {"ABS", 1, 1, "v", FnAbs, 24},
    {"AND", 1, 255, "r", FnAnd, 36},
    {"AVERAGE", 1, 255, "r", FnAverage, 5},
    {"AVERAGEIF", 2, 3, "rvr", FnAverageIf, 483},
    {"AVERAGEIFS", 3, 255, "r*rv", FnAverageIfs, 484},
    {"CEILING", 2, 2, "v", FnCeiling, 288},
    {"CHAR", 1, 1, "v", FnChar, 111},
    {"CHOOSE", 2, 255, "vr", FnChoose, 100},
    {"CLEAN", 1, 1, "v", FnClean, 162},
    {"CODE", 1, 1, "v", FnCode, 121},
    {"COLUMN", 0, 1, "r", FnColumn, 9},
    {"COLUMNS", 1, 1, "r", FnColumns, 77},
    {"COMBIN", 2, 2, "v", FnCombin, 276},
    {"CONCAT", 1, 255, "r", FnConcat, -1},
    {"CONCATENATE", 1, 255, "v", FnConcatenate, 336},
    {"COUNT", 1, 255, "r", FnCount, 0},
    {"COUNTA", 1, 255, "r", FnCountA, 169},
    {"COUNTBLANK", 1, 1, "r", FnCountBlank, 347},
    {"COUNTIF", 2, 2, "rv", FnCountIf, 346},
    {"COUNTIFS", 2, 254, "*rv", FnCountIfs, 481},
    {"DATE", 3, 3, "v", FnDate, 65},
    {"DATEDIF", 3, 3, "v", FnDatedif, 351},
    {"DAY", 1, 1, "v", FnDay, 67},
    {"EDATE", 2, 2, "v", FnEdate, 449},
    {"EOMONTH", 2, 2, "v", FnEomonth, 450},
    {"EVEN", 1, 1, "v", FnEven, 279},
    {"EXACT", 2, 2, "v", FnExact, 117},
    {"EXP", 1, 1, "v", FnExp, 21},
    {"FACT", 1, 1, "v", FnFact, 184},
    {"FALSE", 0, 0, "v", FnFalse, 35},
    {"FIND", 2, 3, "v", FnFind, 124},
    {"FLOOR", 2, 2, "v", FnFloor, 285},
    {"FV", 3, 5, "v", FnFv, 57},
    {"GCD", 1, 255, "r", FnGcd, 473},
    {"HLOOKUP", 3, 4, "vav", FnHlookup, 101},
    {"HOUR", 1, 1, "v", FnHour, 71},
    {"IF", 2, 3, "v", FnIf, 1},
    {"IFERROR", 2, 2, "v", FnIfError, 480},
    {"IFNA", 2, 2, "v", FnIfNa, -1},
    {"IFS", 2, 254, "v", FnIfs, -1},
    {"INDEX", 2, 3, "avv", FnIndex, 29},
    {"INDIRECT", 1, 2, "v", FnIndirect, 148},
    {"INT", 1, 1, "v", FnInt, 25},
    {"IPMT", 4, 6, "v", FnIpmt, 167},
    {"IRR", 1, 2, "av", FnIrr, 62},
    {"ISBLANK", 1, 1, "v", FnIsBlank, 129},
    {"ISERR", 1, 1, "v", FnIsErr, 126},
    {"ISERROR", 1, 1, "v", FnIsError, 3},
    {"ISEVEN", 1, 1, "v", FnIsEven, 420},
    {"ISNA", 1, 1, "v", FnIsNa, 2},
    {"ISNUMBER", 1, 1, "v", FnIsNumber, 128},
    {"ISODD", 1, 1, "v", FnIsOdd, 421},
    {"ISTEXT", 1, 1, "v", FnIsText, 127},
    {"LARGE", 2, 2, "av", FnLarge, 325},
    {"LEFT", 1, 2, "v", FnLeft, 115},
    {"LEN", 1, 1, "v", FnLen, 32},
    {"LN", 1, 1, "v", FnLn, 22},
    {"LOG", 1, 2, "v", FnLog, 109},
    {"LOG10", 1, 1, "v", FnLog10, 23},
    {"LOWER", 1, 1, "v", FnLower, 112},
    {"MATCH", 2, 3, "vav", FnMatch, 64},
    {"MAX", 1, 255, "r", FnMax, 7},
    {"MEDIAN", 1, 255, "r", FnMedian, 227},
    {"MID", 3, 3, "v", FnMid, 31},
    {"MIN", 1, 255, "r", FnMin, 6},
    {"MINUTE", 1, 1, "v", FnMinute, 72},
    {"MOD", 2, 2, "v", FnMod, 39},
    {"MONTH", 1, 1, "v", FnMonth, 68},
    {"MROUND", 2, 2, "v", FnMround, 422},
    {"N", 1, 1, "v", FnN, 131},
    {"NA", 0, 0, "v", FnNa, 10},
    {"NOT", 1, 1, "v", FnNot, 38},
    {"NOW", 0, 0, "v", FnNow, 74},
    {"NPER", 3, 5, "v", FnNper, 58},
    {"NPV", 2, 255, "vr", FnNpv, 11},
    {"ODD", 1, 1, "v", FnOdd, 298},
    {"OFFSET", 3, 5, "rv", FnOffset, 78},
    {"OR", 1, 255, "r", FnOr, 37},
    {"PI", 0, 0, "v", FnPi, 19},
    {"PMT", 3, 5, "v", FnPmt, 59},
    {"POWER", 2, 2, "v", FnPower, 337},
    {"PPMT", 4, 6, "v", FnPpmt, 168},
    {"PRODUCT", 1, 255, "r", FnProduct, 183},
    {"PROPER", 1, 1, "v", FnProper, 114},
    {"PV", 3, 5, "v", FnPv, 56},
    {"QUOTIENT", 2, 2, "v", FnQuotient, 417},
    {"RANK", 2, 3, "vrv", FnRank, 216},
    {"RANK.EQ", 2, 3, "vrv", FnRank, -1},
    {"RATE", 3, 6, "v", FnRate, 60},
    {"REPLACE", 4, 4, "v", FnReplace, 119},
    {"REPT", 2, 2, "v", FnRept, 30},
    {"RIGHT", 1, 2, "v", FnRight, 116},
    {"ROUND", 2, 2, "v", FnRound, 27},
    {"ROUNDDOWN", 2, 2, "v", FnRoundDown, 213},
    {"ROUNDUP", 2, 2, "v", FnRoundUp, 212},
    {"ROW", 0, 1, "r", FnRow, 8},
    {"ROWS", 1, 1, "r", FnRows, 76},
    {"SEARCH", 2, 3, "v", FnSearch, 82},
    {"SECOND", 1, 1, "v", FnSecond, 73},
    {"SIGN", 1, 1, "v", FnSign, 26},
    {"SMALL", 2, 2, "av", FnSmall, 326},
    {"SQRT", 1, 1, "v", FnSqrt, 20},
    {"STDEV", 1, 255, "r", FnStdevS, 12},
    {"STDEV.P", 1, 255, "r", FnStdevP, -1},
    {"STDEV.S", 1, 255, "r", FnStdevS, -1},
    {"STDEVP", 1, 255, "r", FnStdevP, 193},
    {"SUBSTITUTE", 3, 4, "v", FnSubstitute, 120},
    {"SUBTOTAL", 2, 255, "vr", FnSubtotal, 344},
    {"SUM", 1, 255, "r", FnSum, 4},
    {"SUMIF", 2, 3, "rvr", FnSumIf, 345},
    {"SUMIFS", 3, 255, "r*rv", FnSumIfs, 482},
    {"SUMPRODUCT", 1, 255, "a", FnSumProduct, 228},
    {"SUMSQ", 1, 255, "r", FnSumSq, 321},
    {"T", 1, 1, "v", FnT, 130},
    {"TEXT", 2, 2, "v", FnText, 48},
    {"TEXTJOIN", 3, 255, "vvr", FnTextJoin, -1},
    {"TIME", 3, 3, "v", FnTime, 66},
    {"TODAY", 0, 0, "v", FnToday, 221},
    {"TRIM", 1, 1, "v", FnTrim, 118},
    {"TRUE", 0, 0, "v", FnTrue, 34},
    {"TRUNC", 1, 2, "v", FnTrunc, 197},
    {"UPPER", 1, 1, "v", FnUpper, 113},
    {"VALUE", 1, 1, "v", FnValue, 33},
    {"VAR", 1, 255, "r", FnVarS, 46},
    {"VAR.P", 1, 255, "r", FnVarP, -1},
    {"VAR.S", 1, 255, "r", FnVarS, -1},
    {"VARP", 1, 255, "r", FnVarP, 194},
    {"VLOOKUP", 3, 4, "vav", FnVlookup, 102},
    {"WEEKDAY", 1, 2, "v", FnWeekday, 70},
    {"XLOOKUP", 3, 6, "vaavvv", FnXlookup, -1},
    {"XOR", 1, 255, "r", FnXor, -1},
    {"YEAR", 1, 1, "v", FnYear, 69},
});

// Names compare as bytes, so a name sorts before any longer name it begins: "LOG" before "LOG10",
// "RANK" before "RANK.EQ". '.' sorts before letters, so "STDEV.S" comes before "STDEVP". An entry
// placed out of this order stops the build instead of silently making FindFunction miss it.
static_assert(std::is_sorted(Table.begin(), Table.end(),
                             [](const FunctionInfo& a, const FunctionInfo& b) { return a.name < b.name; }));

}  // namespace

// A view over the static table; the positions returned by FindFunction and FindXlsbFunction index
// into it and stay valid for the whole run.
std::span<const FunctionInfo> Functions() { return Table; }

std::optional<uint32_t> FindFunction(std::string_view name) {
    // lower_bound lands on the first entry not below the name, which counts only on exact
    // equality: "AVERAGEA" lands on "AVERAGEIF" and is rejected by the check below. The comparison
    // is case-sensitive, so the caller upper-cases the name and strips any prefix first.
    const auto found = std::lower_bound(Table.begin(), Table.end(), name,
                                        [](const FunctionInfo& info, std::string_view key) { return info.name < key; });
    if (found == Table.end() || found->name != name)
        return std::nullopt;
    return static_cast<uint32_t>(found - Table.begin());
}

// byNumber is built on the first call only; C++ runs a function-local static's initializer once,
// even when first calls overlap on several threads.
std::optional<uint32_t> FindXlsbFunction(uint16_t number) {
    // The functions by number, sorted once.
    static const std::vector<std::pair<uint16_t, uint32_t>> byNumber = [] {
        std::vector<std::pair<uint16_t, uint32_t>> numbers;
        // Functions with no number (-1) are left out, so the cast to uint16_t only ever sees
        // non-negative numbers; each pair keeps the table position beside the number.
        for (uint32_t i = 0; i < Table.size(); ++i)
            if (!Table[i].newer())
                numbers.emplace_back(static_cast<uint16_t>(Table[i].xlsbNumber), i);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }();
    // Pairs sort by number, then by position, and 0 is the lowest position, so this lands on the
    // first pair with this number or else on the first larger one; a number no function has fails
    // the check below.
    const auto found = std::lower_bound(byNumber.begin(), byNumber.end(), std::pair<uint16_t, uint32_t>{number, 0});
    if (found == byNumber.end() || found->first != number)
        return std::nullopt;
    return found->second;
}

}  // namespace tonalith::formula
