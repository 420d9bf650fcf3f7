#pragma once

// Number and scientific sections.

#include "spreadsheet/numberformat/formatcode.h"

#include <string>
#include <vector>

namespace tonalith::numfmt::detail {

std::string renderNumber(const Section& s, double absValue);
std::string renderScientific(const Section& s, double absValue);

// Integer-part placeholders filled right to left, excess digits before the
// first one; used by the number and fraction renderers.
struct IntegerCells {
    std::string digits;           // value digits, "" for zero
    const std::vector<char>& ph;  // placeholder chars, left to right
    bool thousands = false;
    // Text for placeholder k (0-based from the left).
    std::string cell(int k) const;
    void appendCell(std::string& out, int k) const;
};

// The placeholders of tokens [begin, end).
Layout layoutOf(const std::vector<Token>& toks, size_t begin, size_t end);

}  // namespace tonalith::numfmt::detail
