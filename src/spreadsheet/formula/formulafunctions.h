#pragma once
// The worksheet functions this program calculates, and what they see of the workbook.

#include "spreadsheet/formula/formulavalue.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace tonalith::formula {

// The workbook's cells as functions read them. Reading a formula cell calculates it first.
class Cells {
public:
    virtual ~Cells() = default;
    virtual Value cell(uint32_t sheet, uint32_t row, uint32_t column) = 0;
    // Each cell of the area that holds a value, row by row; subtotal is true for a cell whose
    // formula calls SUBTOTAL or AGGREGATE.
    using Visit = std::function<void(uint32_t row, uint32_t column, const Value& value, bool subtotal)>;
    virtual void forEach(const Area& area, const Visit& visit) = 0;
    // The last row and column that hold a cell, so that whole columns cost what they hold.
    virtual uint32_t lastRow(uint32_t sheet) const = 0;
    virtual uint32_t lastColumn(uint32_t sheet) const = 0;
    // Whether the row is hidden, which SUBTOTAL 101-111 leaves out.
    virtual bool rowHidden(uint32_t sheet, uint32_t row) const = 0;
    // The sum of the numbers of a one-column area as SUM adds them, row by row, or the first
    // error in it; empty where the cells keep no running total for it. Ranges that grow down
    // a column from one row (SUM($A$1:A2) filled down) then cost a step each, not a walk.
    struct ColumnTotal {
        double sum = 0;
        std::optional<Error> error;
    };
    virtual std::optional<ColumnTotal> columnTotal(const Area&) { return std::nullopt; }
    // The sheet of that name, case-insensitively, for INDIRECT.
    virtual std::optional<uint32_t> sheetNamed(std::string_view name) const = 0;
};

// Where a function is called from.
struct CallContext {
    Cells& cells;
    uint32_t sheet = 0;
    uint32_t row = 0;
    uint32_t column = 0;
    bool date1904 = false;
    double now = 0;  // the serial number of this moment, for TODAY and NOW
};

using FunctionBody = Operand (*)(std::span<Operand> args, CallContext& context);

// How a function takes one of its arguments.
enum class Takes : uint8_t {
    // One value. Given a range or an array where arrays are worked out (in an argument that
    // takes an array), the function is called for each of its values and makes an array.
    Value,
    // As it is given: a reference stays a reference, an array an array.
    Reference,
    // As it is given, and what the argument is made of is worked out as arrays: LEN(A1:A3)
    // inside it gives three lengths.
    Array,
};

// Everything about one worksheet function: adding a function is adding one of these.
struct FunctionInfo {
    std::string_view name;
    uint8_t fewest;
    uint8_t most;
    // One letter an argument: 'v' Takes::Value, 'r' Takes::Reference, 'a' Takes::Array. The
    // last letter stands for any further arguments, or the letters after a '*' repeat in turn
    // ("r*rv": a range, then pairs of a range and a value).
    std::string_view arguments;
    FunctionBody body;
    // Excel's number for the function in .xlsb formulas. A newer function has none (-1): a
    // workbook calls it by the name "_xlfn.NAME", and Excel shows #NAME? for the bare name.
    int16_t xlsbNumber;

    bool newer() const { return xlsbNumber < 0; }
    Takes takes(size_t index) const {
        const size_t star = arguments.find('*');
        char letter = 'v';
        if (star == std::string_view::npos)
            letter = arguments[std::min(index, arguments.size() - 1)];
        else if (index < star)
            letter = arguments[index];
        else
            letter = arguments[star + 1 + (index - star) % (arguments.size() - star - 1)];
        return letter == 'a' ? Takes::Array : letter == 'r' ? Takes::Reference : Takes::Value;
    }
};

std::span<const FunctionInfo> Functions();
// A function by its upper-case name, without Excel's "_xlfn." prefix.
std::optional<uint32_t> FindFunction(std::string_view name);
// A function by its number in .xlsb formulas.
std::optional<uint32_t> FindXlsbFunction(uint16_t number);

}  // namespace tonalith::formula
