#include "spreadsheet/sheetexport.h"

#include "common/textfile.h"
#include "spreadsheet/workbookfailure.h"

namespace tonalith {

uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line)>& sendLine, const SheetSizeCheck& checkSize) {
    SheetTextBuilder sheet;
    const auto sheetName = [&] {
        return index < workbook.sheets().size() ? QString::fromStdString(workbook.sheets()[index].name) : QString();
    };
    try {
        workbook.readSheet(index, sheet);
        const uint64_t bytes = sheet.writtenBytes();
        if (checkSize)
            checkSize(bytes);
        sheet.writeLines(sendLine);
        return bytes;
    } catch (const SheetTooLarge&) {
        throw WorkbookFailure(
            workbookPath,
            QStringLiteral("the sheet \"%1\" holds more cells than this program can read.").arg(sheetName()));
    }
}

uint64_t SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                         const QString& sheetTextPath, const SheetSizeCheck& checkSize) {
    TextFileWriter writer(sheetTextPath);
    const uint64_t bytes = WriteSheetText(
        workbook, index, workbookPath,
        [&](std::string_view line) {
            writer.write(line);
            writer.write("\n");
        },
        checkSize);
    writer.close();
    return bytes;
}

}  // namespace tonalith
