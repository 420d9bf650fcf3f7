#pragma once
// A workbook's cells as its formulas see them: every value, and the formulas to calculate,
// each calculated once, when first asked for, after the cells it reads.

#include "spreadsheet/formula/formulafunctions.h"
#include "spreadsheet/formula/formulaparser.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tonalith::formula {

// The sheet of that name among names, case-insensitively.
std::optional<uint32_t> FindSheet(const std::vector<std::string>& names, std::string_view name);

class FormulaBook final : public Cells {
public:
    // now: the serial number of this moment in the workbook's date system.
    FormulaBook(std::vector<std::string> sheetNames, bool date1904, double now);
    ~FormulaBook() override;

    // Filling, in any order; a later value for a cell replaces an earlier one. subtotal marks the
    // stored result of a formula that calls SUBTOTAL or AGGREGATE, which SUBTOTAL leaves out.
    void setValue(uint32_t sheet, uint32_t row, uint32_t column, Value value, bool subtotal = false);
    void setRowHidden(uint32_t sheet, uint32_t row);
    // A formula to calculate; `stored` is the result the file holds, if any. A shared formula
    // names its group: the group's first cell gives the text, written in that cell, and the
    // others give empty text.
    struct Shared {
        uint32_t group = 0;
    };
    // Returns the formula's compiled program, or null for a cell of a shared group that names
    // its group only.
    const Program* setFormula(uint32_t sheet, uint32_t row, uint32_t column, std::string_view text,
                              std::optional<Value> stored, std::optional<Shared> shared = std::nullopt);
    // A formula already compiled, not of a shared group.
    void setFormula(uint32_t sheet, uint32_t row, uint32_t column, std::shared_ptr<const Program> program,
                    std::optional<Value> stored);
    // The program of a shared formula group, once its text is known.
    const Program* groupProgram(uint32_t sheet, uint32_t group) const;
    // A cell that holds something but is not loaded: ranges still end where the sheet's data ends.
    void noteCell(uint32_t sheet, uint32_t row, uint32_t column);
    // The text of a shared formula group whose first cell keeps its stored result.
    void setSharedText(uint32_t sheet, uint32_t group, std::string_view text, uint32_t row, uint32_t column);
    // A defined name, of one sheet or (without a sheet) of the workbook, and the formula text it
    // stands for; before the formulas that use it.
    void setName(std::optional<uint32_t> sheet, std::string_view name, std::string_view text);
    // Before the first result: puts the cells in order. Cells may be added after results were
    // given; finish() again before the next one.
    void finish();

    // The calculated result of a formula cell; empty when it cannot be calculated (then the
    // stored result, if any, stands).
    std::optional<Value> calculated(uint32_t sheet, uint32_t row, uint32_t column);
    std::optional<Value> stored(uint32_t sheet, uint32_t row, uint32_t column) const;
    // The sheet of that name, case-insensitively.
    std::optional<uint32_t> sheetNamed(std::string_view name) const override;

    Value cell(uint32_t sheet, uint32_t row, uint32_t column) override;
    void forEach(const Area& area, const Visit& visit) override;
    uint32_t lastRow(uint32_t sheet) const override;
    uint32_t lastColumn(uint32_t sheet) const override;
    bool rowHidden(uint32_t sheet, uint32_t row) const override;
    std::optional<ColumnTotal> columnTotal(const Area& area) override;

private:
    enum class State : uint8_t { Fresh, Waiting, Running, Done };
    struct Slot {
        uint32_t row;
        uint32_t column;
        int32_t formula;  // into m_formulas, or -1
        State state;
        bool subtotal;  // a stored result of SUBTOTAL or AGGREGATE
        Value value;
    };
    struct FormulaCell {
        int32_t program = -1;  // into m_programs; -1 until a shared formula finds its group
        std::optional<Value> stored;
        std::optional<uint32_t> group;
    };
    struct Sheet {
        std::vector<Slot> held;  // in row order once finished
        uint32_t lastRow = 0;
        uint32_t lastColumn = 0;
        std::map<uint32_t, int32_t> groups;  // shared formula group -> program
        std::vector<uint32_t> hiddenRows;    // in order once finished
        // Where each row's cells start in held, from the first held row on, and one past the
        // last: a cell is found among its row's cells, not among all the sheet's.
        uint32_t firstHeldRow = 0;
        std::vector<uint32_t> rowStarts;
        // The first slot at or after (row, column), in held order.
        size_t lower(uint32_t row, uint32_t column) const;
    };
    struct Deeper;

    Slot* find(uint32_t sheet, uint32_t row, uint32_t column);
    const Slot* find(uint32_t sheet, uint32_t row, uint32_t column) const;
    // Calculates the slot now, or asks for the cell it needs to be calculated first.
    void settle(uint32_t sheet, Slot& slot);
    void run(uint32_t sheet, Slot& slot);
    Value evaluate(const Program& program, uint32_t sheet, uint32_t row, uint32_t column);

    // The formula text a name stands for, seen from a sheet.
    std::optional<std::string> nameText(uint32_t sheet, std::string_view name) const;

    std::vector<std::string> m_names;
    // Defined names by sheet (UINT32_MAX: the workbook's) and upper-case name.
    std::map<std::pair<uint32_t, std::string>, std::string> m_definedNames;
    bool m_date1904;
    double m_now;
    std::vector<Sheet> m_sheets;
    std::vector<FormulaCell> m_formulas;
    std::vector<std::shared_ptr<const Program>> m_programs;
    int m_depth = 0;
    // Running totals of a column from one row down, by (sheet, column, first row): the total
    // up to each row, and the first error's row.
    struct RunningTotal {
        std::vector<double> sums;
        uint32_t errorRow = UINT32_MAX;
        Error error = Error::Value;
    };
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, RunningTotal> m_running;
    size_t m_runningRows = 0;  // held in all running totals
};

}  // namespace tonalith::formula
