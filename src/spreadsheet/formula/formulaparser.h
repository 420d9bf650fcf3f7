#pragma once
// Formula text ("SUM(B2:B3)*2", as a workbook stores it, without the leading "=") compiled to
// a compact postfix program that the evaluator runs without looking at the text again.
// References relative to the formula's cell are kept as offsets from it, so one program
// serves every cell of a shared formula.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::formula {

enum class Op : uint8_t {
    Number,         // numbers[index]
    Text,           // texts[index]
    Boolean,        // index 0 or 1
    ErrorValue,     // index: an Error
    Reference,      // references[index]
    ArrayConstant,  // arrays[index]
    Missing,        // an argument left out: "IF(A1,,2)"
    Negate,
    Percent,
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Concat,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Call,  // function `index` with `count` arguments from the stack
};

struct Instruction {
    Op op;
    uint8_t count = 0;
    // A call where arrays are worked out (inside an argument that takes an array): the function
    // is called for each value of a range or array given for a single value.
    bool overArrays = false;
    uint32_t index = 0;
};

// A cell or range. Relative parts are offsets from the formula's own cell; whole columns run
// over every row and whole rows over every column.
struct Reference {
    enum : uint8_t { RowRelative = 1, ColumnRelative = 2, LastRowRelative = 4, LastColumnRelative = 8 };
    uint32_t sheet = 0;
    bool ownSheet = true;
    uint8_t relative = 0;
    bool wholeColumns = false;
    bool wholeRows = false;
    int32_t row = 0;
    int32_t column = 0;
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
};

struct ArrayLiteral {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<Instruction> cells;  // each a constant
};

struct Program {
    std::vector<Instruction> code;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<Reference> references;
    std::vector<ArrayLiteral> arrays;
    // False when the formula uses what this program cannot calculate (an unknown function, a
    // defined name, another workbook, a three-dimensional reference) or does not parse.
    bool supported = true;
    bool callsSubtotal = false;  // SUBTOTAL leaves cells that hold it or AGGREGATE out of its sums
};

// Finds a sheet of the workbook by name, case-insensitively.
using SheetFinder = std::function<std::optional<uint32_t>(std::string_view name)>;

// The formula text a defined name stands for ("Data!$B$2", "0.2"), as seen from the formula's
// sheet: a name of that sheet before one of the workbook.
using NameFinder = std::function<std::optional<std::string>(std::string_view name)>;

// Compiles text written in the cell at (row, column). A reference to a sheet the workbook
// does not have compiles to #REF!. A defined name is compiled as the text it stands for.
Program Compile(std::string_view text, uint32_t row, uint32_t column, const SheetFinder& findSheet,
                const NameFinder& findName = {});

// Whether formula text calls SUBTOTAL or AGGREGATE, found without compiling it: for a stored
// result that stands as it is, which SUBTOTAL must still leave out.
bool CallsSubtotal(std::string_view text);

}  // namespace tonalith::formula
