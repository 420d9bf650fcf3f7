#pragma once
// A sheet read the way a person reads a table aloud: the sheet's name first ("Sheet 2 of 5:
// Costs."), a table's title as a sentence of its own, and each row of a table as its first
// cell followed by every other value with its column heading:
//   "Rent: Amount, $1,200; Share, 76.9%; Note, due on the 1st."
// The heading row itself is not read (its words come with every value), nor is an empty cell
// or an empty row of a table. Rows outside any table (see tablefinder.h) are read as the sheet
// shows them, in the tab-delimited lines of SheetTextBuilder::writeLines. Values are the
// cells' shown texts, and their spoken forms where they have one, so the voice says a number,
// a date or an amount the same way in either reading.

#include "spreadsheet/sheetreading.h"
#include "spreadsheet/sheettext.h"
#include "spreadsheet/tablefinder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith {

// "Sheet 2 of 5: Costs." for the sheet at `index` (from 0) of `count`.
std::string SheetNameSentence(size_t index, size_t count, std::string_view name);

class TableReading {
public:
    // Finds the sheet's tables; the sheet must outlive this.
    TableReading(const SheetTextBuilder& sheet, std::string nameSentence);

    // At least the bytes writeLines sends, each line counted with one more byte for its ending;
    // known before anything is written, without building the lines.
    uint64_t boundBytes() const;
    // Sends the name sentence and the sheet's lines, each with its spoken form or null where
    // that is the line itself; nothing for a sheet without a value. Returns the bytes sent, each
    // line counted with one more byte for its ending. Throws SheetTooLarge for a line longer
    // than the line limit, before that line is sent.
    uint64_t writeLines(const std::function<void(std::string_view line, const std::string* spoken)>& send) const;

    const std::vector<TableStart>& tables() const { return m_tables; }

private:
    const SheetTextBuilder& m_sheet;
    std::string m_nameSentence;
    std::vector<TableStart> m_tables;
};

}  // namespace tonalith
