#pragma once
// Workbook text extraction: the built-in spreadsheet engine opens a workbook, saves each sheet
// as tab-delimited text in the run folder's XlTmp.txt and gathers the lines into its
// output.txt, which the chunking stage reads next.

#include <QString>

#include <functional>

namespace tonalith {

// Extracts every sheet of the workbook into runFolder/output.txt (each line followed by "\n"),
// by way of runFolder/XlTmp.txt, reporting failures under its own name with the statement
// numbers the user sees. output.txt exists afterwards, empty when nothing could be read.
// setProgressText receives the progress texts in order, always on the calling thread: called on the
// window's thread, the reading runs on a worker while the window stays responsive. Returns
// false when any of it failed (each failure has been reported).
bool ReturnDocumentString(const QString& workbookPath, const QString& runFolder,
                          const std::function<void(const QString&)>& setProgressText);

// The extraction's result: whether all of the workbook was read, and how many of its formula
// cells hold no result and could not be calculated (they are left out of the text).
struct ExtractionResult {
    bool read = false;
    size_t formulasNotCalculated = 0;
};
// ReturnDocumentString with its whole result. The count is also left in the run folder's
// formulas.txt (none when 0), for the run to tell once the workbook is done.
ExtractionResult ExtractWorkbookText(const QString& workbookPath, const QString& runFolder,
                                     const std::function<void(const QString&)>& setProgressText);
// What the user is told of the formulas the last extraction in runFolder could not calculate,
// e.g. "Budget.xlsx: 3 formulas could not be calculated and are not spoken"; empty when all were.
QString FormulasNotCalculatedLine(const QString& runFolder, const QString& workbookPath);
QString FormulasNotCalculatedLine(const QString& workbookPath, size_t count);

// The start-up check that the spreadsheet engine can be created. The built-in engine always
// can; should creating it ever fail, the five-paragraph message is shown and the program ends.
void CheckExcelInstalled();
// The same with the engine's creation supplied, for checking the failing path.
void CheckExcelInstalled(const std::function<bool()>& createEngine);
QString ExcelMissingMessage();

}  // namespace tonalith
