#pragma once
// What every function does with its arguments: Excel's coercions, errors raised out of the
// function, and walking the values of ranges and arrays.

#include "spreadsheet/formula/formulafunctions.h"

#include <QString>
#include <cmath>

#include <string>
#include <vector>

namespace tonalith::formula {

// Raised inside a function: the call's result is this error.
struct Raise {
    Error error;
};

// Texts longer than a cell can hold are #VALUE!.
constexpr size_t MaxTextUnits = 32767;
// Arrays that hold more values than this are more than a cell formula can mean here.
constexpr uint64_t MaxArrayValues = 1u << 20;

[[noreturn]] inline void Fail(Error error) { throw Raise{error}; }

// A number result, or #NUM! where the arithmetic overflowed or has no answer.
inline Operand NumberResult(double value) {
    return Operand::Of(std::isfinite(value) ? Value::Num(value) : Value::Err(Error::Num));
}

// A single value: a range gives the cell in the formula's own row or column (Excel's implicit
// intersection), an array its first value.
Value Single(const Operand& arg, CallContext& context);
// The value as a number, a truth value or text, raising the error Excel gives.
double ToNumber(const Value& value);
bool ToBoolean(const Value& value);
std::string ToText(const Value& value);
QString ToQText(const Value& value);
// A number argument as a whole number (towards zero), #NUM! beyond what a count can be.
int64_t WholeNumber(double value);
// Single() then the conversion; a missing argument gives the fallback.
double NumberArg(std::span<Operand> args, size_t index, CallContext& context, double fallback = 0);
std::string TextArg(std::span<Operand> args, size_t index, CallContext& context);
bool IsMissing(std::span<Operand> args, size_t index);
Value TextResult(std::string text);  // #VALUE! past a cell's length
Value TextResult(const QString& text);

// Values laid out in rows and columns: a range of its full shape, an array, or one value.
// Only the top-left block of heldRows() x heldColumns() can differ; every position beyond it
// holds rest() (a range's cells past its sheet's data are empty), so that loops stop at the
// block and count what lies beyond it.
class Grid {
public:
    Grid(const Operand& arg, CallContext& context);
    uint32_t rows() const { return m_rows; }
    uint32_t columns() const { return m_columns; }
    uint32_t heldRows() const { return m_heldRows; }
    uint32_t heldColumns() const { return m_heldColumns; }
    uint64_t restCount() const { return uint64_t{m_rows} * m_columns - uint64_t{m_heldRows} * m_heldColumns; }
    Value rest() const;
    Value at(uint32_t row, uint32_t column) const;
    // The same cell as a reference, where the grid is a range.
    std::optional<Area> cellArea(uint32_t row, uint32_t column) const;

private:
    const Operand& m_arg;
    CallContext& m_context;
    uint32_t m_rows = 1;
    uint32_t m_columns = 1;
    uint32_t m_heldRows = 1;
    uint32_t m_heldColumns = 1;
};

// The cells a compiled reference means in a formula at (row, column) of a sheet; none past the
// sheet's edges.
struct Reference;
std::optional<Area> Resolve(const Reference& ref, uint32_t sheet, uint32_t row, uint32_t column);

// Whether an operand holds more than one value.
bool HoldsMany(const Operand& operand);

// Grids taken position by position, as array operators and functions worked out over arrays
// take them: a grid of one row (or column) is repeated along the others' rows (or columns), and
// positions past a smaller grid are #N/A. Only the block where some grid holds something is
// worked out position by position; one position past it stands for all the others.
struct Spread {
    explicit Spread(std::span<const Grid> grids);
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t heldRows = 0;
    uint32_t heldColumns = 0;
    // The value of a grid at a position of the spread.
    static Value at(const Grid& grid, uint32_t row, uint32_t column);
    // The array of make(row, column) at each position; #N/A past the values an array may hold.
    std::shared_ptr<Array> build(const std::function<Value(uint32_t row, uint32_t column)>& make) const;
};

// Calls a function where arrays are worked out: an argument it takes as one value that holds
// several (a range or an array) is taken value by value, and the results make an array.
Operand CallOverArrays(const FunctionInfo& info, std::span<Operand> args, CallContext& context);

// What SUBTOTAL leaves out of its ranges: cells whose formula calls SUBTOTAL or AGGREGATE (so
// that subtotals are not counted twice), and for 101-111 the cells of hidden rows.
enum class LeaveOut : uint8_t { Nothing, Subtotals, SubtotalsAndHiddenRows };

// Each value of an argument: range cells that hold something, array values, or the value
// itself (fromReference false).
using ValueVisit = std::function<void(const Value& value, bool fromReference)>;
void ForEachValue(const Operand& arg, CallContext& context, const ValueVisit& visit,
                  LeaveOut leave = LeaveOut::Nothing);
// The numbers of the arguments as SUM takes them: numbers in ranges and arrays (text and truth
// values there are left out), and single arguments coerced; errors raised.
std::vector<double> Numbers(std::span<Operand> args, CallContext& context, LeaveOut leave = LeaveOut::Nothing);

// A COUNTIF criterion: "<5", ">=2024", "app*", "", or a plain value.
class Criterion {
public:
    explicit Criterion(const Value& criterion);
    bool matches(const Value& value) const;

private:
    enum class Compare : uint8_t { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual } m_compare = Compare::Equal;
    Kind m_kind = Kind::Text;
    double m_number = 0;
    QString m_text;
    bool m_wildcards = false;
};
// Text matched against a pattern with Excel's wildcards (* ? and ~ before either), ignoring case.
bool WildcardMatch(const QString& text, const QString& pattern);
// Excel's ordering for comparisons and lookups: numbers < text < truth values, text without
// case; an empty value stands for 0, "" or FALSE as the other side is. Errors raised.
int CompareValues(const Value& a, const Value& b);

// Serial numbers of the 1900 date system (with its 29 February 1900) or of the 1904 one.
double DateSerial(int year, int month, int day, bool date1904);
void SerialDate(double serial, bool date1904, int& year, int& month, int& day);

}  // namespace tonalith::formula
