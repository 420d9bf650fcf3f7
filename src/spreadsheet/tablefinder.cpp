#include "spreadsheet/tablefinder.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tonalith {
namespace {

// Signs outside ASCII that stand in numbers as formats show them: currency, the minus sign and
// the spaces that group digits.
constexpr std::array<std::string_view, 7> NumberSigns = {
    "\u20ac", "\u00a3", "\u00a5", "\u00a2", "\u00a0", "\u2212", "\u202f",
};

constexpr std::array<std::string_view, 10> Errors = {
    "#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!", "#SPILL!", "#CALC!", "#GETTING_DATA",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with the signs a number, date or time is shown with around and between them; one
// exponent letter after a digit. No other letter: "1st" and "Q1" are text.
bool LooksLikeNumber(std::string_view text) {
    bool digits = false;
    bool exponent = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (IsDigit(c)) {
            digits = true;
            ++i;
            continue;
        }
        if ((c == 'e' || c == 'E') && !exponent && i > 0 && IsDigit(text[i - 1])) {
            exponent = true;
            ++i;
            continue;
        }
        if (std::string_view(",./:-+()% $").find(c) != std::string_view::npos) {
            ++i;
            continue;
        }
        const auto sign = std::find_if(NumberSigns.begin(), NumberSigns.end(),
                                       [&](std::string_view s) { return text.substr(i, s.size()) == s; });
        if (sign == NumberSigns.end())
            return false;
        i += sign->size();
    }
    return digits;
}

// Whether a cell lies in one of the spans, which are in column order and apart.
bool UnderHeading(uint32_t column, const std::vector<HeadingSpan>& spans) {
    const auto after = std::upper_bound(spans.begin(), spans.end(), column,
                                        [](uint32_t c, const HeadingSpan& span) { return c < span.firstColumn; });
    return after != spans.begin() && column <= std::prev(after)->lastColumn;
}

}  // namespace

bool ShowsValue(std::string_view text, bool hasSpokenForm) {
    if (hasSpokenForm)
        return true;
    text = Trimmed(text);
    if (text.empty())
        return false;
    if (text == "TRUE" || text == "FALSE")
        return true;
    if (text.front() == '#')
        return std::find(Errors.begin(), Errors.end(), text) != Errors.end();
    return LooksLikeNumber(text);
}

std::vector<HeadingSpan> HeadingSpans(uint32_t row, const std::vector<RowCell>& cells,
                                      const std::vector<CellArea>& merged) {
    std::vector<HeadingSpan> spans;
    spans.reserve(cells.size());
    for (const RowCell& cell : cells)
        spans.push_back(HeadingSpan{cell.column, cell.column, cell.text, cell.spoken});
    auto area = std::lower_bound(merged.begin(), merged.end(), row,
                                 [](const CellArea& a, uint32_t r) { return a.firstRow < r; });
    for (; area != merged.end() && area->firstRow == row; ++area) {
        const auto span = std::lower_bound(spans.begin(), spans.end(), area->firstColumn,
                                           [](const HeadingSpan& s, uint32_t c) { return s.firstColumn < c; });
        if (span != spans.end() && span->firstColumn == area->firstColumn)
            span->lastColumn = std::max(span->lastColumn, area->lastColumn);
    }
    // A merged area never reaches into the next heading's column.
    for (size_t i = 0; i + 1 < spans.size(); ++i)
        spans[i].lastColumn = std::min(spans[i].lastColumn, spans[i + 1].firstColumn - 1);
    return spans;
}

static bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Plain loops: find_first_not_of with a set calls memchr for every byte it looks at.
std::string_view Trimmed(std::string_view text) {
    size_t first = 0, end = text.size();
    while (first < end && IsBlankChar(text[first]))
        ++first;
    while (end > first && IsBlankChar(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

std::vector<TableStart> FindTables(const SheetTextBuilder& sheet) {
    std::vector<TableStart> tables;
    bool searching = true;               // the block's first row of several cells is still to come
    std::optional<uint32_t> oneCellRow;  // the row just before, when it held one cell
    std::optional<TableStart> candidate;
    std::vector<HeadingSpan> candidateSpans;
    uint64_t cellsAbove = 0;
    sheet.forEachRow([&](uint32_t row, const std::vector<RowCell>& cells) {
        const uint64_t cellsBefore = cellsAbove;
        cellsAbove += cells.size();
        if (cells.empty()) {  // the block ends
            searching = true;
            oneCellRow.reset();
            candidate.reset();
            return;
        }
        if (candidate) {
            const bool confirms = std::any_of(cells.begin(), cells.end(), [&](const RowCell& cell) {
                return UnderHeading(cell.column, candidateSpans) && ShowsValue(cell.text, cell.spoken);
            });
            if (confirms) {
                tables.push_back(*candidate);
                candidate.reset();
            }
            return;
        }
        if (!searching)
            return;
        if (cells.size() == 1) {
            oneCellRow = row;
            return;
        }
        searching = false;
        const bool allText = std::none_of(cells.begin(), cells.end(),
                                          [](const RowCell& cell) { return ShowsValue(cell.text, cell.spoken); });
        if (!allText)
            return;
        size_t longest = 0;
        for (const RowCell& cell : cells)
            longest = std::max(longest, cell.text.size());
        candidate =
            TableStart{row, oneCellRow && *oneCellRow + 1 == row ? oneCellRow : std::nullopt, cellsBefore, longest};
        candidateSpans = HeadingSpans(row, cells, sheet.mergedAreas());
    });
    return tables;
}

}  // namespace tonalith
