/*
 * Declares the bodies of the worksheet functions, plus Power, which the "^" operator shares. Each
 * body receives its arguments as a span of Operands taken from the evaluator's stack together with
 * a CallContext, and returns a single Operand. That Operand may be a value, a reference to an area
 * or an array, so a result such as a range can go on to the next operation. The lookup bodies
 * report errors by calling Fail with an Error, not by returning an error value.
 */
#pragma once
// The bodies of the worksheet functions, listed by name in formulafunctions.cpp.

#include "spreadsheet/formula/formulafunctions.h"

namespace tonalith::formula {

// Also used by the "^" operator.
double Power(double base, double exponent);

Operand FnAbs(std::span<Operand> args, CallContext& context);
Operand FnAnd(std::span<Operand> args, CallContext& context);
Operand FnAverage(std::span<Operand> args, CallContext& context);
Operand FnAverageIf(std::span<Operand> args, CallContext& context);
Operand FnAverageIfs(std::span<Operand> args, CallContext& context);
// Returns the chosen argument itself, not its value, so CHOOSE(2, A1:A3, B1:B3) yields the
// reference B1:B3. The index is truncated and must lie from 1 to the number of choices, otherwise
// the result is #VALUE!.
Operand FnChoose(std::span<Operand> args, CallContext& context);
// With no argument it gives the formula's own column, counted from 1; otherwise the first column
// of a reference, and #VALUE! for anything that is not a reference.
Operand FnColumn(std::span<Operand> args, CallContext& context);
// The width of a reference comes from its area; any other operand is measured through a Grid.
Operand FnColumns(std::span<Operand> args, CallContext& context);
Operand FnConcat(std::span<Operand> args, CallContext& context);
Operand FnConcatenate(std::span<Operand> args, CallContext& context);
Operand FnCount(std::span<Operand> args, CallContext& context);
Operand FnCountA(std::span<Operand> args, CallContext& context);
Operand FnCountBlank(std::span<Operand> args, CallContext& context);
Operand FnCountIf(std::span<Operand> args, CallContext& context);
Operand FnCountIfs(std::span<Operand> args, CallContext& context);
Operand FnDate(std::span<Operand> args, CallContext& context);
Operand FnDatedif(std::span<Operand> args, CallContext& context);
Operand FnDay(std::span<Operand> args, CallContext& context);
Operand FnEdate(std::span<Operand> args, CallContext& context);
Operand FnEomonth(std::span<Operand> args, CallContext& context);
Operand FnFalse(std::span<Operand> args, CallContext& context);
Operand FnFind(std::span<Operand> args, CallContext& context);
// Searches along the first row and returns the value from the chosen row of the found column.
Operand FnHlookup(std::span<Operand> args, CallContext& context);
Operand FnHour(std::span<Operand> args, CallContext& context);
Operand FnIf(std::span<Operand> args, CallContext& context);
Operand FnIfError(std::span<Operand> args, CallContext& context);
Operand FnIfNa(std::span<Operand> args, CallContext& context);
Operand FnIfs(std::span<Operand> args, CallContext& context);
// May return a reference: a zero row or column of a range selects a whole column or row of it, as
// in INDEX(B2:D5, 0, 2), which gives C2:C5.
Operand FnIndex(std::span<Operand> args, CallContext& context);
Operand FnInt(std::span<Operand> args, CallContext& context);
Operand FnIsBlank(std::span<Operand> args, CallContext& context);
Operand FnIsErr(std::span<Operand> args, CallContext& context);
Operand FnIsError(std::span<Operand> args, CallContext& context);
Operand FnIsNa(std::span<Operand> args, CallContext& context);
Operand FnIsNumber(std::span<Operand> args, CallContext& context);
Operand FnIsText(std::span<Operand> args, CallContext& context);
Operand FnLarge(std::span<Operand> args, CallContext& context);
Operand FnLeft(std::span<Operand> args, CallContext& context);
Operand FnLen(std::span<Operand> args, CallContext& context);
Operand FnLower(std::span<Operand> args, CallContext& context);
// Gives the 1-based position in a list of one row or one column; a two-dimensional list is #N/A.
Operand FnMatch(std::span<Operand> args, CallContext& context);
Operand FnMax(std::span<Operand> args, CallContext& context);
Operand FnMedian(std::span<Operand> args, CallContext& context);
Operand FnMid(std::span<Operand> args, CallContext& context);
Operand FnMin(std::span<Operand> args, CallContext& context);
Operand FnMinute(std::span<Operand> args, CallContext& context);
Operand FnMod(std::span<Operand> args, CallContext& context);
Operand FnMonth(std::span<Operand> args, CallContext& context);
Operand FnNa(std::span<Operand> args, CallContext& context);
Operand FnNot(std::span<Operand> args, CallContext& context);
Operand FnNow(std::span<Operand> args, CallContext& context);
Operand FnOr(std::span<Operand> args, CallContext& context);
Operand FnPower(std::span<Operand> args, CallContext& context);
Operand FnProduct(std::span<Operand> args, CallContext& context);
Operand FnProper(std::span<Operand> args, CallContext& context);
Operand FnRank(std::span<Operand> args, CallContext& context);
Operand FnRept(std::span<Operand> args, CallContext& context);
Operand FnRight(std::span<Operand> args, CallContext& context);
Operand FnRound(std::span<Operand> args, CallContext& context);
Operand FnRoundDown(std::span<Operand> args, CallContext& context);
Operand FnRoundUp(std::span<Operand> args, CallContext& context);
// With no argument it gives the formula's own row; with a reference, that reference's first row,
// counted from 1.
Operand FnRow(std::span<Operand> args, CallContext& context);
// Like FnColumns, but it counts rows.
Operand FnRows(std::span<Operand> args, CallContext& context);
Operand FnSearch(std::span<Operand> args, CallContext& context);
Operand FnSecond(std::span<Operand> args, CallContext& context);
Operand FnSign(std::span<Operand> args, CallContext& context);
Operand FnSmall(std::span<Operand> args, CallContext& context);
Operand FnSqrt(std::span<Operand> args, CallContext& context);
Operand FnStdevP(std::span<Operand> args, CallContext& context);
Operand FnStdevS(std::span<Operand> args, CallContext& context);
Operand FnSubstitute(std::span<Operand> args, CallContext& context);
Operand FnSubtotal(std::span<Operand> args, CallContext& context);
Operand FnSum(std::span<Operand> args, CallContext& context);
Operand FnSumIf(std::span<Operand> args, CallContext& context);
Operand FnSumIfs(std::span<Operand> args, CallContext& context);
Operand FnSumProduct(std::span<Operand> args, CallContext& context);
Operand FnText(std::span<Operand> args, CallContext& context);
Operand FnTextJoin(std::span<Operand> args, CallContext& context);
Operand FnTime(std::span<Operand> args, CallContext& context);
Operand FnToday(std::span<Operand> args, CallContext& context);
Operand FnTrim(std::span<Operand> args, CallContext& context);
Operand FnTrue(std::span<Operand> args, CallContext& context);
Operand FnTrunc(std::span<Operand> args, CallContext& context);
Operand FnUpper(std::span<Operand> args, CallContext& context);
Operand FnValue(std::span<Operand> args, CallContext& context);
Operand FnVarP(std::span<Operand> args, CallContext& context);
Operand FnVarS(std::span<Operand> args, CallContext& context);
// Searches down the first column; the range_lookup argument defaults to an approximate match,
// which expects ascending values.
Operand FnVlookup(std::span<Operand> args, CallContext& context);
Operand FnWeekday(std::span<Operand> args, CallContext& context);
// A match_mode of 2 matches with wildcards; only a search_mode of 1 or -1 is accepted, and any
// other value is #VALUE!.
Operand FnXlookup(std::span<Operand> args, CallContext& context);
Operand FnXor(std::span<Operand> args, CallContext& context);
Operand FnYear(std::span<Operand> args, CallContext& context);

}  // namespace tonalith::formula
