#include "conversion/extraction.h"
#include "conversion/chapters.h"
#include "conversion/outputcap.h"
#include "conversion/spokenlines.h"
#include "spreadsheet/sheetexport.h"

#include "common/dialogs.h"
#include "common/lifecycle.h"
#include "common/paths.h"
#include "common/textfile.h"
#include "common/trap.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

#include <optional>

namespace tonalith {

namespace {

// Whether the failure being thrown costs the whole workbook rather than one sheet: text cut short
// at the bound, or a run folder that takes no more text. Call inside a catch block.
bool CostsTheWorkbook() {
    try {
        throw;
    } catch (const Failure& failure) {
        return dynamic_cast<const WorkbookTextTooLarge*>(&failure) ||
               dynamic_cast<const SheetTextNotWritten*>(&failure);
    } catch (...) {
        return false;
    }
}

// ReturnDocumentString's statements, by the numbers its error report shows.
enum class ExtractLine {
    OpenWorkbook = 100,
    NameWorkbook = 106,  // "Processing file Book.xlsx"
    NameSheetText = 112,
    OpenGathered = 118,
    // For each sheet:
    ClearSheetText = 122,
    SaveSheet = 124,
    OpenSheetText = 126,
    GatherLine = 130,
    ShowRow = 136,  // every 100 lines: "Processing: row 100 in Book.xlsx"
    CloseSheetText = 140,
    // The end:
    CloseGathered = 146,
    CloseWorkbook = 150,
};

}  // namespace

Extraction ReturnDocumentString(const QString& workbookPath, const QString& runFolder,
                                const std::function<void(const QString&)>& setProgressText, SheetReading reading) {
    Trap trap(Literal::ReturnDocumentString);
    const auto showProgress = [&](const QString& text) {
        if (setProgressText)
            setProgressText(text);
    };
    Extraction result;
    bool wholeFailed = false;  // a failure that is not one sheet's
    // Runs a statement whose failure costs the whole workbook's text, keeping why.
    auto whole = [&](ExtractLine line, const auto& statement) {
        const bool done = trap.at(line, [&] {
            try {
                statement();
            } catch (...) {
                if (result.failure.isEmpty())
                    result.failure = CurrentFailureReason();
                throw;
            }
        });
        wholeFailed = wholeFailed || !done;
        return done;
    };
    const QString fileName = FileNameOf(workbookPath);
    std::unique_ptr<WorkbookReader> workbook;

    whole(ExtractLine::OpenWorkbook, [&] { workbook = OpenWorkbook(workbookPath); });
    // 102 to 104: the engine asks no questions, and the workbook just opened is the reader itself.
    trap.at(ExtractLine::NameWorkbook, [&] { showProgress(QStringLiteral("Processing file ") + fileName); });
    // 108, 138: the bar's owner repaints it with every text it receives.
    QString sheetTextPath;
    trap.at(ExtractLine::NameSheetText, [&] { sheetTextPath = runFolder + QStringLiteral("/XlTmp.txt"); });
    int64_t lineCount = 0;  // 114
    uint64_t gatheredBytes = 0;
    std::optional<TextFileWriter> gathered;
    whole(ExtractLine::OpenGathered, [&] { gathered.emplace(runFolder + QStringLiteral("/output.txt")); });

    // The lines said differently from how they read go beside output.txt. Without that file
    // every line is said as it reads, which is no failure of the extraction.
    const QString spokenPath = SpokenLinesFileName(runFolder + QStringLiteral("/output.txt"));
    DeleteFileQuiet(spokenPath);
    std::optional<SpokenLinesWriter> spoken;
    try {
        spoken.emplace(spokenPath);
    } catch (...) {}
    const auto sayLine = [&](uint64_t line, std::string_view said) {
        if (!spoken)
            return;
        try {
            spoken->add(line, said);
        } catch (...) {
            spoken.reset();
        }
    };

    // 120: every sheet in workbook order. Without a workbook, or without the gathered file to
    // write to, there is nothing to go through.
    const size_t sheetCount = workbook && gathered ? workbook->sheets().size() : 0;
    // Where each sheet that says something starts, for the MP3's chapters.
    std::vector<SheetStart> sheetStarts;
    for (size_t index = 0; index < sheetCount; ++index) {
        trap.at(ExtractLine::ClearSheetText, [&] { DeleteFileQuiet(sheetTextPath); });
        // A sheet that could not be saved has no text file to read; it is reported and skipped.
        // The workbook's text keeps to one bound: a sheet that would pass it is refused before
        // its text is written, and, told once, ends the reading.
        // Text cut short at the bound would pass for the whole workbook's: that costs it all. So
        // does a run folder that takes no more text (a full disk): that is no fault of the sheet,
        // and every further sheet would fail the same way.
        bool endsReading = false;
        const QString sheetName = QString::fromStdString(workbook->sheets()[index].name);
        auto sheet = [&](ExtractLine line, const auto& statement) {
            return trap.at(line, [&] {
                try {
                    statement();
                } catch (...) {
                    if (CostsTheWorkbook()) {
                        endsReading = true;
                        wholeFailed = true;
                        result.failure = CurrentFailureReason();
                    } else {
                        result.unreadableSheets.push_back({sheetName, CurrentFailureReason()});
                    }
                    throw;
                }
            });
        };
        if (!sheet(ExtractLine::SaveSheet, [&] {
                const auto firstLine = static_cast<uint64_t>(lineCount);
                SaveSheetAsText(
                    *workbook, index, workbookPath, sheetTextPath, OutputCapCheck(workbookPath, gatheredBytes),
                    [&](uint64_t line, std::string_view said) { sayLine(firstLine + line, said); }, reading);
            })) {
            if (endsReading)
                break;
            continue;
        }
        std::optional<TextFileReader> reader;
        if (!sheet(ExtractLine::OpenSheetText, [&] { reader.emplace(sheetTextPath); }))
            continue;
        const int64_t firstLine = lineCount;
        bool saysSomething = false;
        while (!reader->atEnd()) {  // 128
            // A write that fails would fail again for every further line; once is enough.
            if (!whole(ExtractLine::GatherLine, [&] {
                    const std::string_view line = reader->readLine();
                    saysSomething = saysSomething || line.find_first_not_of(" \t") != std::string_view::npos;
                    // The sheet's text was within the bound when it was written; a file that
                    // changed since must not carry the gathered text past it.
                    if (gatheredBytes + line.size() + 1 > MaxWorkbookOutputBytes)
                        throw Failure(
                            QStringLiteral("The text of %1 has changed while it was read.").arg(workbookPath));
                    gathered->write(line);
                    gathered->write("\n");
                    gatheredBytes += line.size() + 1;
                }))
                break;
            ++lineCount;                 // 132
            if (lineCount % 100 == 0) {  // 134
                trap.at(ExtractLine::ShowRow,
                        [&] { showProgress(QStringLiteral("Processing: row %1 in %2").arg(lineCount).arg(fileName)); });
            }
        }
        trap.at(ExtractLine::CloseSheetText, [&] { reader->close(); });
        reader.reset();  // 142
        if (saysSomething)
            sheetStarts.push_back({firstLine, QString::fromStdString(workbook->sheets()[index].name)});
    }
    // Without the record the MP3 is made all the same, without chapters; an older record must
    // not stand for this workbook's.
    const QString sheetStartsPath = runFolder + QLatin1Char('/') + SheetStartsFileName;
    DeleteFileQuiet(sheetStartsPath);
    try {
        WriteSheetStarts(sheetStarts, sheetStartsPath);
    } catch (...) {}

    try {
        if (spoken)
            spoken->close();
    } catch (...) {
        DeleteFileQuiet(spokenPath);
    }

    // Formulas left out of the text: told once the workbook is done, so the listener knows a
    // number is missing.
    result.formulasNotCalculated = workbook ? workbook->formulasNotCalculated() : 0;

    whole(ExtractLine::CloseGathered, [&] {
        if (gathered)
            gathered->close();
    });
    gathered.reset();  // 148
    // 150 to 160: closing the workbook ends the engine's hold on the file.
    trap.at(ExtractLine::CloseWorkbook, [&] { workbook.reset(); });
    result.gathered = !wholeFailed;
    return result;
}

QString ExcelMissingMessage() {
    return QStringList{
        QStringLiteral("Error 842001. A normal instance of Excel could not be created."),
        QStringLiteral("1. Please make sure Excel is installed on this computer."),
        QStringLiteral("2. Please open Excel normally and make sure a blank spreadsheet opens immediately without any "
                       "interrupting window (such as an Excel file recovery window)."),
        QStringLiteral("3. Please make sure that when you double-click on a XLS or XLSX file that Excel opens normally "
                       "without any interrupting messages."),
        QStringLiteral("4. All versions of Excel are supported by this software except for the rare Excel Starter and "
                       "Student editions.")}
        .join(QStringLiteral("\r\n\r\n"));
}

void CheckExcelInstalled(const std::function<bool()>& createEngine) {
    bool created = false;
    try {
        created = createEngine();
    } catch (...) {
        created = false;
    }
    if (created)
        return;
    tell(ExcelMissingMessage());
    EndProgramNow();
}

void CheckExcelInstalled() {
    // The engine is part of the program: creating it needs nothing outside it.
    CheckExcelInstalled([] { return true; });
}

}  // namespace tonalith
