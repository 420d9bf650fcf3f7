#pragma once
// Legacy Excel workbooks (.xls, .xlt): Excel 97 to 2003 files, and Excel 5 and 95 files where
// they turn up. The reader takes the cached value of every cell, formula results included,
// and shows it through the cell's number format, as Excel would display it.

#include "spreadsheet/workbook.h"
#include "spreadsheet/workbookfile.h"

#include <QString>

#include <memory>
#include <string_view>

namespace tonalith {

// Opens a legacy Excel workbook from the open file. Throws Failure naming the file when it
// cannot be read, is not a legacy workbook, is password-protected (also an encrypted OOXML
// workbook, which Office wraps in a compound file), is another Office document, is damaged,
// or is older than Excel 5.
std::unique_ptr<WorkbookReader> OpenBiffWorkbook(const WorkbookFile& file);

// The same for a workbook already in memory; `path` only names it in failure descriptions.
// The reader keeps what it needs: `bytes` may go away once this returns.
std::unique_ptr<WorkbookReader> OpenBiffWorkbookBytes(std::string_view bytes, const QString& path);

}  // namespace tonalith
