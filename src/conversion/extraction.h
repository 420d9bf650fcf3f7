#pragma once
// Workbook text extraction: the built-in spreadsheet engine opens a workbook, saves each sheet
// as tab-delimited text in the run folder's XlTmp.txt and gathers the lines into its
// output.txt, which the chunking stage reads next.

#include "spreadsheet/workbook.h"

#include <QString>

#include <functional>
#include <memory>
#include <string_view>

namespace tonalith {

// Opens the workbook in the engine. No trap of its own: a failure (a file that cannot be read,
// with the reason) reaches the caller's trap.
std::unique_ptr<WorkbookReader> OpenWorkbook(const QString& workbookPath);

// Writes sheet `index` as its tab-delimited lines to sendLine (no line endings). Throws Failure
// naming the workbook when the sheet cannot be read.
void WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                    const std::function<void(std::string_view line)>& sendLine);
// The same into a file, each line ended by "\n", replacing the file.
void SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath, const QString& sheetTextPath);

// Extracts every sheet of the workbook into runFolder/output.txt (each line followed by "\n"),
// by way of runFolder/XlTmp.txt, reporting failures under its own name with the statement
// numbers the user sees. output.txt exists afterwards, empty when nothing could be read.
// setBarText receives the progress texts in order, always on the calling thread: called on the
// window's thread, the reading runs on a worker while the window stays responsive. Returns
// false when any of it failed (each failure has been reported).
bool ReturnDocumentString(const QString& workbookPath, const QString& runFolder,
                          const std::function<void(const QString&)>& setBarText);

// The start-up check that the spreadsheet engine can be created. The built-in engine always
// can; should creating it ever fail, the five-paragraph message is shown and the program ends.
void CheckExcelInstalled();
// The same with the engine's creation supplied, for checking the failing path.
void CheckExcelInstalled(const std::function<bool()>& createEngine);
QString ExcelMissingMessage();

}  // namespace tonalith
