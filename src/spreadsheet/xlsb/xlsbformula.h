#pragma once
// Formulas as a binary workbook stores them: a parsed form of tokens in reverse Polish order
// (operands, then what works on them), turned back into the formula text that the formula
// parser reads ("SUM(A1:B2)*2", A1 references), so both workbook forms are calculated alike.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tonalith::xlsb {

// What formulas name through the workbook part.
struct FormulaNames {
    // A supporting link: this workbook, names of the sheet a formula is on, an add-in's
    // functions, or another workbook.
    enum class Link : uint8_t { Self, Same, AddIn, Other };
    // The sheets a 3-D reference names (BrtExternSheet): a supporting link and the first and
    // last sheet, by place among all sheets; negative when the sheet is gone.
    struct SheetRange {
        uint32_t link = 0;
        int32_t first = 0;
        int32_t last = 0;
    };
    std::vector<std::string> sheets;              // every sheet, in workbook order
    std::vector<Link> links;                      // in workbook order
    std::vector<std::vector<std::string>> added;  // the names after each link (BrtPlaceholderName)
    std::vector<SheetRange> externSheets;
    std::vector<std::string> definedNames;  // BrtName, in order; newer functions are among them
    size_t nameBytes = 0;                   // of the names kept, which is bounded
};

// The tokens and the extra data of a parsed formula.
struct ParsedFormula {
    std::string_view tokens;
    std::string_view extra;
};
// A parsed formula as records hold it: a length and the tokens, then a length and the extra
// data. Empty when either runs past the data.
std::optional<ParsedFormula> SplitParsedFormula(std::string_view data);

// The cell (row, column) of the shared or array formula that a cell's formula stands for, when
// the formula is only that pointer (PtgExp, its column in the extra data).
std::optional<std::pair<uint32_t, uint32_t>> SharedFormulaCell(const ParsedFormula& formula);

// The formula text of the tokens, written in the cell at (row, column): relative references of
// the shared form (PtgRefN, PtgAreaN) are offsets from that cell. Empty when the formula uses
// what cannot be written as such text (unions, array constants, tables, other workbooks, names
// as values, macro functions) or its tokens are damaged.
std::optional<std::string> FormulaText(std::string_view tokens, uint32_t row, uint32_t column,
                                       const FormulaNames& names);

}  // namespace tonalith::xlsb
