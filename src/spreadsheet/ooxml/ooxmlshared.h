#pragma once
// The parts every sheet of an OOXML workbook shares: its strings and its cell formats.

#include "spreadsheet/displaytext.h"
#include "spreadsheet/package.h"
#include "spreadsheet/sheettext.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::ooxml {

// The workbook's shared strings, packed into one buffer.
class SharedStrings {
public:
    void add(std::string_view text);
    size_t size() const { return m_starts.size(); }
    size_t bytes() const { return m_text.size(); }
    // Empty past the table; a reader reports a cell with such an index as damage
    // (MissingSharedString).
    std::string_view at(size_t index) const;

private:
    std::string m_text;
    std::vector<uint64_t> m_starts;
};

// Reads the shared strings part into strings.
void ReadSharedStrings(Package& package, const std::string& part, SharedStrings& strings);
// The number format of each cell style (cellXfs) of the styles part.
std::vector<CellFormat> ReadCellFormats(Package& package, const std::string& part);
// The number format of each cell style from its number format id: Excel's built-in formats,
// the workbook's own codes (customCodes by id), or what Excel shows for an undefined id.
std::vector<CellFormat> ResolveFormats(const std::map<int, std::string>& customCodes,
                                       const std::vector<int>& formatIds);

}  // namespace tonalith::ooxml
