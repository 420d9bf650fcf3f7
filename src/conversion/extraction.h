#pragma once
// Workbook text extraction: the built-in spreadsheet engine opens a workbook, saves each sheet
// as tab-delimited text in the run folder's XlTmp.txt and gathers the lines into its
// output.txt, which the chunking stage reads next.

#include "conversion/runreport.h"
#include "spreadsheet/sheetreading.h"

#include <QString>

#include <functional>
#include <vector>

namespace tonalith {

// What the extraction gathered.
struct Extraction {
    Extraction(bool whole = false) : gathered(whole) {}  // NOLINT: a bare outcome will do
    // output.txt holds the workbook's text, less the sheets below; false when the workbook could
    // not be read, or its text not gathered, at all (the stage has said why).
    bool gathered;
    std::vector<SheetProblem> unreadableSheets;  // reported, and passed over
    QString failure;                             // why nothing was gathered, when known
    // Formula cells that hold no result and could not be calculated: left out of the text.
    size_t formulasNotCalculated = 0;
};

// Extracts every sheet of the workbook into runFolder/output.txt (each line followed by "\n"),
// by way of runFolder/XlTmp.txt, reporting failures under its own name with the statement
// numbers the user sees. output.txt exists afterwards, empty when nothing could be read.
// setProgressText receives the progress texts in order, on the calling thread (the run's own, never
// the window's). A sheet that cannot be saved is reported, listed in the result and passed over.
// Read as tables, each sheet that says something starts with its name, where its chapter starts.
Extraction ReturnDocumentString(const QString& workbookPath, const QString& runFolder,
                                const std::function<void(const QString&)>& setProgressText,
                                SheetReading reading = SheetReading::AsShown);

// The start-up check that the spreadsheet engine can be created. The built-in engine always
// can; should creating it ever fail, the five-paragraph message is shown and the program ends.
void CheckExcelInstalled();
// The same with the engine's creation supplied, for checking the failing path.
void CheckExcelInstalled(const std::function<bool()>& createEngine);
QString ExcelMissingMessage();

}  // namespace tonalith
