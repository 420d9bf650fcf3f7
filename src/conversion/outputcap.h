#pragma once
// The most text one workbook may give for speech. Cells repeated across a sheet (one long text
// over every column, a cell at the far corner that pads every line with 16,383 tabs) can make a
// small file stand for far more than anyone would listen to; such a workbook is refused before
// its text is written.

#include "common/failure.h"
#include "spreadsheet/sheetexport.h"

#include <QString>

#include <cstdint>

namespace tonalith {

// Some 400 hours of speech.
inline constexpr uint64_t MaxWorkbookOutputBytes = 1ull << 30;

// A workbook whose text would pass MaxWorkbookOutputBytes; nothing of the sheet that would pass
// it has been sent.
class WorkbookTextTooLarge : public Failure {
public:
    using Failure::Failure;
};

// The check for WriteSheetText of a workbook whose sheets so far have taken `written` bytes:
// throws WorkbookTextTooLarge for a sheet that would take it past the cap.
SheetSizeCheck OutputCapCheck(const QString& workbookPath, uint64_t written);

}  // namespace tonalith
