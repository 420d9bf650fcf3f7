#pragma once
// A sheet saved as Excel's "Text (Tab delimited)" would save it: one line per row.

#include "common/failure.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/workbooklimits.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace tonalith {

// A workbook whose text would pass limits::MaxWorkbookOutputBytes; nothing of the sheet that
// would pass it has been sent.
class WorkbookTextTooLarge : public Failure {
public:
    using Failure::Failure;
};

// Writes sheet `index` as its tab-delimited lines to sendLine (no line endings), and returns
// the bytes sent, each line counted with one byte for its ending. maxBytes is what the
// workbook's text may still take: a sheet whose text would take more is refused with
// WorkbookTextTooLarge before any line is sent. Throws Failure naming the workbook when the
// sheet cannot be read.
uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line)>& sendLine,
                        uint64_t maxBytes = limits::MaxWorkbookOutputBytes);
// The same into a file, each line ended by "\n", replacing the file.
uint64_t SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                         const QString& sheetTextPath, uint64_t maxBytes = limits::MaxWorkbookOutputBytes);

}  // namespace tonalith
