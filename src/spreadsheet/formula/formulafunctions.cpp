#include "spreadsheet/formula/formulafunctions.h"

#include "spreadsheet/formula/functionbodies.h"

#include <algorithm>
#include <array>

namespace tonalith::formula {
namespace {

// In name order, for a binary search. Counts are the fewest and most arguments Excel takes.
constexpr auto Table = std::to_array<FunctionInfo>({
    {"ABS", 1, 1, FnAbs},
    {"AND", 1, 255, FnAnd},
    {"AVERAGE", 1, 255, FnAverage},
    {"AVERAGEIF", 2, 3, FnAverageIf},
    {"AVERAGEIFS", 3, 255, FnAverageIfs},
    {"CHOOSE", 2, 255, FnChoose},
    {"COLUMN", 0, 1, FnColumn},
    {"COLUMNS", 1, 1, FnColumns},
    {"CONCAT", 1, 255, FnConcat, true},
    {"CONCATENATE", 1, 255, FnConcatenate},
    {"COUNT", 1, 255, FnCount},
    {"COUNTA", 1, 255, FnCountA},
    {"COUNTBLANK", 1, 1, FnCountBlank},
    {"COUNTIF", 2, 2, FnCountIf},
    {"COUNTIFS", 2, 254, FnCountIfs},
    {"DATE", 3, 3, FnDate},
    {"DATEDIF", 3, 3, FnDatedif},
    {"DAY", 1, 1, FnDay},
    {"EDATE", 2, 2, FnEdate},
    {"EOMONTH", 2, 2, FnEomonth},
    {"FIND", 2, 3, FnFind},
    {"HLOOKUP", 3, 4, FnHlookup},
    {"HOUR", 1, 1, FnHour},
    {"IF", 2, 3, FnIf},
    {"IFERROR", 2, 2, FnIfError},
    {"IFNA", 2, 2, FnIfNa, true},
    {"IFS", 2, 254, FnIfs, true},
    {"INDEX", 2, 3, FnIndex},
    {"INT", 1, 1, FnInt},
    {"ISBLANK", 1, 1, FnIsBlank},
    {"ISERROR", 1, 1, FnIsError},
    {"ISNUMBER", 1, 1, FnIsNumber},
    {"ISTEXT", 1, 1, FnIsText},
    {"LARGE", 2, 2, FnLarge},
    {"LEFT", 1, 2, FnLeft},
    {"LEN", 1, 1, FnLen},
    {"LOWER", 1, 1, FnLower},
    {"MATCH", 2, 3, FnMatch},
    {"MAX", 1, 255, FnMax},
    {"MEDIAN", 1, 255, FnMedian},
    {"MID", 3, 3, FnMid},
    {"MIN", 1, 255, FnMin},
    {"MINUTE", 1, 1, FnMinute},
    {"MOD", 2, 2, FnMod},
    {"MONTH", 1, 1, FnMonth},
    {"NOT", 1, 1, FnNot},
    {"NOW", 0, 0, FnNow},
    {"OR", 1, 255, FnOr},
    {"POWER", 2, 2, FnPower},
    {"PRODUCT", 1, 255, FnProduct},
    {"PROPER", 1, 1, FnProper},
    {"RANK", 2, 3, FnRank},
    {"RANK.EQ", 2, 3, FnRank, true},
    {"REPT", 2, 2, FnRept},
    {"RIGHT", 1, 2, FnRight},
    {"ROUND", 2, 2, FnRound},
    {"ROUNDDOWN", 2, 2, FnRoundDown},
    {"ROUNDUP", 2, 2, FnRoundUp},
    {"ROW", 0, 1, FnRow},
    {"ROWS", 1, 1, FnRows},
    {"SEARCH", 2, 3, FnSearch},
    {"SECOND", 1, 1, FnSecond},
    {"SIGN", 1, 1, FnSign},
    {"SMALL", 2, 2, FnSmall},
    {"SQRT", 1, 1, FnSqrt},
    {"STDEV", 1, 255, FnStdevS},
    {"STDEV.P", 1, 255, FnStdevP, true},
    {"STDEV.S", 1, 255, FnStdevS, true},
    {"STDEVP", 1, 255, FnStdevP},
    {"SUBSTITUTE", 3, 4, FnSubstitute},
    {"SUBTOTAL", 2, 255, FnSubtotal},
    {"SUM", 1, 255, FnSum},
    {"SUMIF", 2, 3, FnSumIf},
    {"SUMIFS", 3, 255, FnSumIfs},
    {"SUMPRODUCT", 1, 255, FnSumProduct},
    {"TEXT", 2, 2, FnText},
    {"TEXTJOIN", 3, 255, FnTextJoin, true},
    {"TIME", 3, 3, FnTime},
    {"TODAY", 0, 0, FnToday},
    {"TRIM", 1, 1, FnTrim},
    {"TRUNC", 1, 2, FnTrunc},
    {"UPPER", 1, 1, FnUpper},
    {"VALUE", 1, 1, FnValue},
    {"VAR", 1, 255, FnVarS},
    {"VAR.P", 1, 255, FnVarP, true},
    {"VAR.S", 1, 255, FnVarS, true},
    {"VARP", 1, 255, FnVarP},
    {"VLOOKUP", 3, 4, FnVlookup},
    {"WEEKDAY", 1, 2, FnWeekday},
    {"XLOOKUP", 3, 6, FnXlookup, true},
    {"XOR", 1, 255, FnXor, true},
    {"YEAR", 1, 1, FnYear},
});

static_assert(std::is_sorted(Table.begin(), Table.end(),
                             [](const FunctionInfo& a, const FunctionInfo& b) { return a.name < b.name; }));

}  // namespace

std::span<const FunctionInfo> Functions() { return Table; }

std::optional<uint32_t> FindFunction(std::string_view name) {
    const auto found = std::lower_bound(Table.begin(), Table.end(), name,
                                        [](const FunctionInfo& info, std::string_view key) { return info.name < key; });
    if (found == Table.end() || found->name != name)
        return std::nullopt;
    return static_cast<uint32_t>(found - Table.begin());
}

}  // namespace tonalith::formula
