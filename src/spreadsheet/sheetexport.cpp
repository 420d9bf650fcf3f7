#include "spreadsheet/sheetexport.h"

#include "common/textfile.h"
#include "spreadsheet/workbookfailure.h"

namespace tonalith {

uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line)>& sendLine, uint64_t maxBytes) {
    SheetTextBuilder sheet;
    const auto sheetName = [&] {
        return index < workbook.sheets().size() ? QString::fromStdString(workbook.sheets()[index].name) : QString();
    };
    try {
        workbook.readSheet(index, sheet);
        const uint64_t bytes = sheet.writtenBytes();
        if (bytes > maxBytes)
            throw WorkbookTextTooLarge(
                QStringLiteral("%1 cannot be read: its text is larger than %2, the most this program converts from "
                               "one workbook (some 400 hours of speech).")
                    .arg(workbookPath, QLatin1String(limits::MaxWorkbookOutputText)));
        sheet.writeLines(sendLine);
        return bytes;
    } catch (const SheetTooLarge&) {
        throw WorkbookFailure(
            workbookPath,
            QStringLiteral("the sheet \"%1\" holds more cells than this program can read.").arg(sheetName()));
    }
}

uint64_t SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                         const QString& sheetTextPath, uint64_t maxBytes) {
    TextFileWriter writer(sheetTextPath);
    const uint64_t bytes = WriteSheetText(
        workbook, index, workbookPath,
        [&](std::string_view line) {
            writer.write(line);
            writer.write("\n");
        },
        maxBytes);
    writer.close();
    return bytes;
}

}  // namespace tonalith
