#pragma once
// Formulas calculated while a workbook is read, where Excel would calculate them on opening:
// a formula cell without a stored result, and every formula of a workbook that asks to be
// calculated in full on load. Any other stored result is shown as it is.
//
// A sheet is read as usual; the formula cells to calculate are kept aside. When there are
// any, the sheets they refer to are read once more into a FormulaBook: only the areas the
// formulas refer to, and the areas those areas' own formulas to calculate refer to, each
// sheet's as one rectangle. Every cell loaded counts against a ceiling; past it nothing more
// is calculated. The results are shown through each cell's number format. What cannot be
// calculated keeps its stored result, or stays empty and is counted.

#include "spreadsheet/displaytext.h"
#include "spreadsheet/formula/formulavalue.h"
#include "spreadsheet/sheettext.h"
#include "spreadsheet/workbooklimits.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::formula {

class FormulaBook;
struct Program;

// A formula as a reader finds it in a cell.
struct FormulaSource {
    std::string text;  // empty in the later cells of a shared formula
    bool shared = false;
    uint32_t group = 0;
    bool spansCells = false;  // an array formula over several cells
};

// A defined name of the workbook ("Rate", "Amounts"), or of one sheet, and the formula text it
// stands for.
struct DefinedName {
    std::optional<uint32_t> sheet;  // by place among the sheets read; none for the workbook's
    std::string name;
    std::string text;
};

class WorkbookCalculation {
public:
    // cellCeiling: how many cells the formula book may hold.
    WorkbookCalculation(std::vector<std::string> sheetNames, bool date1904, bool fullCalcOnLoad,
                        uint64_t cellCeiling = limits::MaxFormulaBookCells);
    ~WorkbookCalculation();

    // Whether the reader must call cell() for a cell: every formula cell, and while the
    // workbook is read into the book every cell.
    bool wantsEveryCell() const { return m_filling; }
    // Whether every formula is calculated, whatever result the file stores.
    bool calculatesEveryFormula() const { return m_fullCalcOnLoad; }
    // A cell as read: its formula, if any, and its stored value. True when the reader must not
    // show it now (it is calculated, or only read into the book).
    bool cell(uint32_t row, uint32_t column, size_t style, const FormulaSource* formula, std::optional<Value> stored);
    // A hidden row of the sheet being read, for SUBTOTAL 101-111; needed only while every cell
    // is wanted.
    void hideRow(uint32_t row);
    // The text of a shared formula group, where a reader finds it apart from the group's cells
    // (as .xlsb keeps it after the group's first cell), written in the cell at (row, column).
    void sharedFormula(uint32_t group, std::string_view text, uint32_t row, uint32_t column);

    // Reads sheet `index` into out through readSheet, then shows the formulas kept aside.
    // readSheet(i, builder) reads sheet i with the reader that calls cell().
    using SheetReader = std::function<void(size_t index, SheetTextBuilder& out)>;
    // path names the workbook in failures.
    void readSheet(size_t index, SheetTextBuilder& out, const std::vector<CellFormat>& formats, const QString& path,
                   const SheetReader& readSheet);

    // The workbook's defined names, before its formulas are calculated.
    void setNames(std::vector<DefinedName> names) { m_definedNames = std::move(names); }

    // Formula cells shown empty so far because they could not be calculated.
    size_t notCalculated() const { return m_notCalculated; }
    // Cells read into the formula book so far.
    uint64_t loadedCells() const { return m_loadedCells; }

private:
    struct Pending {
        uint32_t row;
        uint32_t column;
        size_t style;
        std::optional<Value> stored;
        // Compiled once, while the sheet is read for its text, and used again when it is
        // loaded into the book (not for shared formulas, whose group the book keeps).
        std::shared_ptr<const Program> program;
    };
    // A rectangle of one sheet; empty while first > last.
    struct Box {
        uint32_t firstRow = UINT32_MAX;
        uint32_t firstColumn = UINT32_MAX;
        uint32_t lastRow = 0;
        uint32_t lastColumn = 0;
        bool empty() const { return firstRow > lastRow; }
        bool contains(uint32_t row, uint32_t column) const {
            return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
        }
        bool covers(const Box& other) const;
        void add(const Box& other);
    };
    void load(const SheetReader& readSheet);
    // Widens the areas to load by what a formula in (sheet, row, column) refers to.
    void want(const Program* program, uint32_t sheet, uint32_t row, uint32_t column);
    void wantWhole(uint32_t sheet);
    // A formula to calculate found while the sheet is read for its text.
    // Compiles a formula of the sheet being read, with the workbook's defined names.
    Program compile(std::string_view text, uint32_t row, uint32_t column) const;
    std::shared_ptr<const Program> wantPending(uint32_t row, uint32_t column, const FormulaSource& formula);
    // The pending formula at (row, column) of the sheet being calculated, compiled already.
    const Pending* compiled(uint32_t row, uint32_t column);
    // Adds a cell to the book unless the ceiling is reached.
    bool count(const std::optional<Value>& value);

    std::vector<std::string> m_sheetNames;
    std::vector<DefinedName> m_definedNames;
    bool m_date1904;
    bool m_fullCalcOnLoad;
    uint64_t m_cellCeiling;
    std::unique_ptr<FormulaBook> m_book;
    bool m_filling = false;
    uint32_t m_sheet = 0;
    std::vector<Pending> m_pending;
    // While the sheet being calculated is loaded: its next pending formula, in reading order.
    size_t m_nextPending = 0;
    uint32_t m_pendingSheet = 0;
    size_t m_notCalculated = 0;
    std::vector<Box> m_wanted;  // by sheet
    std::vector<Box> m_loaded;  // by sheet
    Box m_loading;              // the area being read into the book
    bool m_everything = false;  // a formula may refer to any cell (INDIRECT, OFFSET)
    uint64_t m_loadedCells = 0;
    uint64_t m_loadedTextBytes = 0;
    bool m_full = false;  // the ceiling was reached: the book is incomplete
    // Shared formula groups of the sheet read for its text, compiled for what they refer to.
    std::map<uint32_t, std::shared_ptr<const Program>> m_groups;
};

// What a value shows through a cell's number format, as a stored one would.
std::string DisplayText(const Value& value, const CellFormat& format, bool date1904);

}  // namespace tonalith::formula
