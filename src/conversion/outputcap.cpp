/*
 * Builds the per-sheet size check that enforces MaxWorkbookOutputBytes.
 */
#include "conversion/outputcap.h"

namespace tonalith {

SheetSizeCheck OutputCapCheck(const QString& workbookPath, uint64_t written) {
    return [workbookPath, written](uint64_t bytes) {
        // Testing written first keeps the subtraction from wrapping; with written at the cap, any
        // sheet of one byte or more is refused.
        if (written > MaxWorkbookOutputBytes || bytes > MaxWorkbookOutputBytes - written)
            throw WorkbookTextTooLarge(
                QStringLiteral("%1 cannot be read: its text is larger than 1 GB, the most this program converts from "
                               "one workbook (some 400 hours of speech).")
                    .arg(workbookPath));
    };
}

}  // namespace tonalith
