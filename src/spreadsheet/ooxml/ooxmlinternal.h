#pragma once
// Pieces shared between the OOXML workbook and sheet readers.

#include "spreadsheet/displaytext.h"
#include "spreadsheet/package.h"
#include "spreadsheet/sheettext.h"

#include <cstdint>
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
    std::string_view at(size_t index) const;

private:
    std::string m_text;
    std::vector<uint64_t> m_starts;
};

// What a sheet needs from the rest of the workbook.
struct WorkbookContext {
    SharedStrings strings;
    std::vector<CellFormat> formats;  // by cell style index (cellXfs)
    bool date1904 = false;
};

// Reads the shared strings part into strings.
void ReadSharedStrings(Package& package, const std::string& part, SharedStrings& strings);
// The number format of each cell style (cellXfs) of the styles part.
std::vector<CellFormat> ReadCellFormats(Package& package, const std::string& part);

// Streams one worksheet part into the builder, merged areas applied.
void ReadWorksheet(Package& package, const std::string& partName, const WorkbookContext& context,
                   SheetTextBuilder& out);

}  // namespace tonalith::ooxml
