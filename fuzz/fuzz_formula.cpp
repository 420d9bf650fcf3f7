// libFuzzer entry for the formula parser and evaluator.
//
// Input: formulas, one a line, written into column C of a small sheet (C1, C2, ...) beside
// numbers and text in A and B; a line starting with '~' joins the shared formula group of the
// line before it. Every formula cell is then calculated, so formulas that read each other,
// loop, or reach past the sheet are exercised too. Readable seeds keep the corpus easy to
// extend by hand.

#include "spreadsheet/formula/formulabook.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tonalith::formula;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    FormulaBook book({"Sheet1", "Other Sheet"}, size % 2 == 1, 45500.5);
    for (uint32_t row = 0; row < 4; ++row) {
        book.setValue(0, row, 0, Value::Num(row * 1.5 - 2));
        book.setValue(0, row, 1, Value::Str(row % 2 ? "text" : "12"));
        book.setValue(1, row, 0, Value::Bool(row % 2 == 0));
    }
    book.setValue(1, 3, 1, Value::Err(Error::NA));
    uint32_t row = 0;
    uint32_t group = 0;
    while (!in.empty() && row < 64) {
        const size_t end = in.find('\n');
        std::string_view line = in.substr(0, end);
        in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
        if (!line.empty() && line.front() == '~') {
            book.setFormula(0, row, 2, {}, std::nullopt, FormulaBook::Shared{group});
        } else {
            ++group;
            book.setFormula(0, row, 2, line, Value::Num(0), FormulaBook::Shared{group});
        }
        ++row;
    }
    book.finish();
    for (uint32_t r = 0; r < row; ++r)
        (void)book.calculated(0, r, 2);
    return 0;
}
