#pragma once
// The values a formula works with: what a cell holds (nothing, a number, text, a truth value
// or one of Excel's errors) and, while a formula runs, ranges and arrays of them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::formula {

// Excel's error values, and two of this program's own that no function can catch: a formula
// it cannot do (an unknown function, another workbook, a name it does not know) and a cell
// that depends on itself. Both mean "not calculated", never a value to show.
enum class Error : uint8_t { Null, Div0, Value, Ref, Name, Num, NA, Unsupported, Circular };

// The text Excel shows for an error ("#DIV/0!"); empty for this program's own two.
std::string_view ErrorText(Error error);
// The error a cell's stored text stands for ("#N/A"); Unsupported when it names none.
Error ErrorFromText(std::string_view text);

enum class Kind : uint8_t { Empty, Number, Text, Boolean, Error };

struct Value {
    Kind kind = Kind::Empty;
    Error error = Error::Value;
    double number = 0;
    std::string text;

    static Value Num(double v) { return {Kind::Number, Error::Value, v, {}}; }
    static Value Str(std::string v) { return {Kind::Text, Error::Value, 0, std::move(v)}; }
    static Value Bool(bool v) { return {Kind::Boolean, Error::Value, v ? 1.0 : 0.0, {}}; }
    static Value Err(Error e) { return {Kind::Error, e, 0, {}}; }

    bool isError() const { return kind == Kind::Error; }
    // An error that means the formula cannot be calculated here, not a value Excel shows.
    bool notCalculated() const { return kind == Kind::Error && error >= Error::Unsupported; }
};

// A rectangle of cells on one sheet; rows and columns 0-based and inclusive.
struct Area {
    uint32_t sheet = 0;
    uint32_t firstRow = 0;
    uint32_t firstColumn = 0;
    uint32_t lastRow = 0;
    uint32_t lastColumn = 0;

    uint32_t rows() const { return lastRow - firstRow + 1; }
    uint32_t columns() const { return lastColumn - firstColumn + 1; }
};

// Values in rows, as array arithmetic and array constants make them. Only the top-left block
// that can differ is stored: an array made from a range past its sheet's data (A1:A100 with
// data in A1:A3) has the same value, `rest`, at every position beyond that block, so that its
// cost grows with the cells that hold something, not with its area.
struct Array {
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t heldRows = 0;
    uint32_t heldColumns = 0;
    std::vector<Value> cells;  // the held block, row by row
    Value rest;

    // An array whose every position is stored.
    static std::shared_ptr<Array> Full(uint32_t rows, uint32_t columns) {
        auto array = std::make_shared<Array>();
        array->rows = array->heldRows = rows;
        array->columns = array->heldColumns = columns;
        return array;
    }
    const Value& at(uint32_t row, uint32_t column) const {
        return row < heldRows && column < heldColumns ? cells[size_t{row} * heldColumns + column] : rest;
    }
    uint64_t size() const { return uint64_t{rows} * columns; }
    uint64_t restCount() const { return size() - uint64_t{heldRows} * heldColumns; }
};

// What sits on the evaluator's stack: a single value, a reference to cells, or an array.
struct Operand {
    enum class Form : uint8_t { Single, Range, Values } form = Form::Single;
    Value value;
    Area area;
    std::shared_ptr<const Array> array;

    static Operand Of(Value v) { return {Form::Single, std::move(v), {}, nullptr}; }
    static Operand Ref(const Area& a) { return {Form::Range, {}, a, nullptr}; }
    static Operand Arr(std::shared_ptr<const Array> a) { return {Form::Values, {}, {}, std::move(a)}; }
};

// A number as Excel turns it into text inside a formula ("&", LEN, CONCAT): up to 15
// significant digits, no trailing zeros.
std::string NumberText(double value);
// Text read as a number the way Excel coerces it ("12", " 1.5e3 ", "50%", "$1,000", "(5)",
// "1 1/2", and dates and times as TextToDateTime reads them); false when it is not one.
bool TextToNumber(std::string_view text, double& number);
// A date, a time or both in text ("2024-03-01", "March 5, 2024", "3:30 PM") as a serial number
// of the date system that TextDates sets; false when it is none.
bool TextToDateTime(std::string_view text, double& number);
// While it lives, dates in text are read in this date system, and a date without a year
// ("3/1") falls in the year of `now`.
class TextDates {
public:
    TextDates(bool date1904, double now);
    ~TextDates();
    TextDates(const TextDates&) = delete;
    TextDates& operator=(const TextDates&) = delete;

private:
    bool m_date1904;
    double m_now;
};

}  // namespace tonalith::formula
