#pragma once
// A sheet saved as Excel's "Text (Tab delimited)" would save it: one line per row.

#include "common/failure.h"
#include "spreadsheet/sheettext.h"
#include "spreadsheet/tablereading.h"
#include "spreadsheet/workbook.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tonalith {

// Told the bytes a sheet's text will take before any of it is sent (each line counted with one
// byte for its ending); throws to refuse the sheet.
using SheetSizeCheck = std::function<void(uint64_t bytes)>;

// Writes sheet `index` as its tab-delimited lines to sendLine (no line endings), and returns
// the bytes sent, each line counted with one byte for its ending. checkSize, when given, may
// refuse the sheet before any line is sent. Throws Failure naming the workbook when the sheet
// cannot be read. Read as tables, the lines are those of TableReading, the sheet named first,
// and checkSize is told a bound the lines keep within (TableReading::boundBytes).
uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line)>& sendLine,
                        const SheetSizeCheck& checkSize = {}, SheetReading reading = SheetReading::AsShown);
// The same with each line's spoken form beside it: spoken is null where it is the line itself
// (see SheetTextBuilder::writeLinesWithSpoken).
uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line, const std::string* spoken)>& send,
                        const SheetSizeCheck& checkSize = {}, SheetReading reading = SheetReading::AsShown,
                        SheetLayout layout = SheetLayout::Saved);

// Receives a line of the file that is said differently from how it reads: the line's number
// in the file (counted from 0, each "\n", "\r\n" or lone "\r" ending one) and what is said.
using SpokenLineSink = std::function<void(uint64_t line, std::string_view spoken)>;

// The sheet's text file could not be written (a full disk): no fault of the sheet.
class SheetTextNotWritten : public Failure {
public:
    explicit SheetTextNotWritten(const Failure& failure) : Failure(failure) {}
};

// The same into a file in the spoken layout (a sheet's text to be spoken, measured by what is
// said: an empty area between two cells costs nothing), each line ended by "\n", replacing the
// file; spokenLine, when given, receives the file's lines that are said differently.
uint64_t SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                         const QString& sheetTextPath, const SheetSizeCheck& checkSize = {},
                         const SpokenLineSink& spokenLine = {}, SheetReading reading = SheetReading::AsShown);

}  // namespace tonalith
