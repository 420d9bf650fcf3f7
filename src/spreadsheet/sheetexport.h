#pragma once
// A sheet saved as Excel's "Text (Tab delimited)" would save it: one line per row.

#include "spreadsheet/workbook.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace tonalith {

// Told the bytes a sheet's text will take before any of it is sent (each line counted with one
// byte for its ending); throws to refuse the sheet.
using SheetSizeCheck = std::function<void(uint64_t bytes)>;

// Writes sheet `index` as its tab-delimited lines to sendLine (no line endings), and returns
// the bytes sent, each line counted with one byte for its ending. checkSize, when given, may
// refuse the sheet before any line is sent. Throws Failure naming the workbook when the sheet
// cannot be read.
uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line)>& sendLine,
                        const SheetSizeCheck& checkSize = {});
// The same into a file, each line ended by "\n", replacing the file.
uint64_t SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                         const QString& sheetTextPath, const SheetSizeCheck& checkSize = {});

}  // namespace tonalith
