#pragma once
// A sheet saved as Excel's "Text (Tab delimited)" would save it: one line per row.

#include "spreadsheet/workbook.h"

#include <QString>

#include <functional>
#include <string_view>

namespace tonalith {

// Writes sheet `index` as its tab-delimited lines to sendLine (no line endings). Throws Failure
// naming the workbook when the sheet cannot be read.
void WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                    const std::function<void(std::string_view line)>& sendLine);
// The same into a file, each line ended by "\n", replacing the file.
void SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath, const QString& sheetTextPath);

}  // namespace tonalith
