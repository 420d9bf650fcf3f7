#include "spreadsheet/sheetexport.h"

#include "common/textfile.h"
#include "spreadsheet/workbookfailure.h"

namespace tonalith {

void WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                    const std::function<void(std::string_view line)>& sendLine) {
    SheetTextBuilder sheet;
    try {
        workbook.readSheet(index, sheet);
    } catch (const SheetTooLarge&) {
        const QString name =
            index < workbook.sheets().size() ? QString::fromStdString(workbook.sheets()[index].name) : QString();
        throw WorkbookFailure(
            workbookPath, QStringLiteral("the sheet \"%1\" holds more cells than this program can read.").arg(name));
    }
    sheet.writeLines(sendLine);
}

void SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                     const QString& sheetTextPath) {
    TextFileWriter writer(sheetTextPath);
    WriteSheetText(workbook, index, workbookPath, [&](std::string_view line) {
        writer.write(line);
        writer.write("\n");
    });
    writer.close();
}

}  // namespace tonalith
