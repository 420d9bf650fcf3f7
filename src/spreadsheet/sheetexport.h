#pragma once
// A sheet saved as Excel's "Text (Tab delimited)" would save it: one line per row.

#include "common/failure.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/workbooklimits.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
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
// The same with each line's spoken form beside it: spoken is null where it is the line itself
// (see SheetTextBuilder::writeLinesWithSpoken).
uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line, const std::string* spoken)>& send,
                        uint64_t maxBytes = limits::MaxWorkbookOutputBytes);

// Receives a line of the file that is said differently from how it reads: the line's number
// in the file (counted from 0, each "\n", "\r\n" or lone "\r" ending one) and what is said.
using SpokenLineSink = std::function<void(uint64_t line, std::string_view spoken)>;

// The same into a file, each line ended by "\n", replacing the file; spokenLine, when given,
// receives the file's lines that are said differently.
uint64_t SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                         const QString& sheetTextPath, uint64_t maxBytes = limits::MaxWorkbookOutputBytes,
                         const SpokenLineSink& spokenLine = {});

}  // namespace tonalith
