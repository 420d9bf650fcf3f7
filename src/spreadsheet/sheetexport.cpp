/*
 * Turns one sheet of a WorkbookReader into tab-delimited lines, either streamed to a callback or
 * saved to a text file. WriteSheetText fills a SheetTextBuilder from the sheet and lets checkSize
 * refuse it before any line leaves. It then writes the rows as shown or through TableReading, and
 * its one-callback form drops the spoken forms. SaveSheetAsText writes each line through a
 * TextFileWriter in the spoken layout and routes every file operation through Writing, so write
 * failures surface as SheetTextNotWritten. It also counts file lines to report those said
 * differently.
 */
#include "spreadsheet/sheetexport.h"

#include "common/textfile.h"
#include "spreadsheet/workbookfailure.h"

#include <optional>
#include <vector>

namespace tonalith {

namespace {

// The file lines of a sheet line, as a reader of the file splits them.
std::vector<std::string_view> fileLines(std::string_view text) {
    // Each "\r\n", lone "\r" or "\n" ends a line, so "a\r\nb\rc" gives a, b and c, and a text
    // ending in a break yields a last empty line.
    std::vector<std::string_view> lines;
    for (;;) {
        const size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
}

size_t fileLineCount(std::string_view text) {
    // Starts at one because text without a break is still a line. "a\r\nb" counts 2, since a "\r"
    // followed by "\n" is not counted on its own; this agrees with what fileLines splits.
    size_t count = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++count;
    return count;
}

// Runs a write to a sheet's text file, telling its failure apart from the sheet's own.
template <typename Write>
void Writing(const Write& write) {
    try {
        write();
    } catch (const SheetTextNotWritten&) {
        throw;
    } catch (const Failure& failure) {
        throw SheetTextNotWritten(failure);
    }
}

}  // namespace

uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line)>& sendLine, const SheetSizeCheck& checkSize,
                        SheetReading reading) {
    return WriteSheetText(
        workbook, index, workbookPath, [&](std::string_view line, const std::string*) { sendLine(line); }, checkSize,
        reading);
}

uint64_t WriteSheetText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                        const std::function<void(std::string_view line, const std::string* spoken)>& send,
                        const SheetSizeCheck& checkSize, SheetReading reading, SheetLayout layout) {
    SheetTextBuilder sheet;
    // Gives an empty name for an index past the sheet list, so the error message can still be
    // built.
    const auto sheetName = [&] {
        return index < workbook.sheets().size() ? QString::fromStdString(workbook.sheets()[index].name) : QString();
    };
    try {
        workbook.readSheet(index, sheet);
        if (reading == SheetReading::AsTable) {
            const TableReading table(sheet,
                                     SheetNameSentence(index, workbook.sheets().size(), sheetName().toStdString()));
            if (checkSize)
                checkSize(table.boundBytes());
            return table.writeLines(send);
        }
        // Measured before anything is sent, so checkSize can refuse the sheet with nothing
        // written.
        const uint64_t bytes = sheet.writtenBytes(layout);
        if (checkSize)
            checkSize(bytes);
        sheet.writeLinesWithSpoken(send, layout);
        return bytes;
    } catch (const SheetTooLarge&) {
        throw WorkbookFailure(
            workbookPath,
            QStringLiteral("the sheet \"%1\" holds more cells than this program can read.").arg(sheetName()));
    }
}

uint64_t SaveSheetAsText(WorkbookReader& workbook, size_t index, const QString& workbookPath,
                         const QString& sheetTextPath, const SheetSizeCheck& checkSize,
                         const SpokenLineSink& spokenLine, SheetReading reading) {
    // Optional, so that opening the file can itself run inside Writing and be reported as a write
    // failure.
    std::optional<TextFileWriter> writer;
    Writing([&] { writer.emplace(sheetTextPath); });
    uint64_t fileLine = 0;
    const uint64_t bytes = WriteSheetText(
        workbook, index, workbookPath,
        [&](std::string_view line, const std::string* spoken) {
            Writing([&] {
                writer->write(line);
                writer->write("\n");
            });
            // Without a spoken form only the file line number moves on, and it is counted only
            // when a spokenLine sink is listening.
            if (!spoken || !spokenLine) {
                fileLine += spokenLine ? fileLineCount(line) : 0;
                return;
            }
            // A spoken form changes no line break, so the two split alike; should they not,
            // the line is said as it reads.
            const std::vector<std::string_view> shown = fileLines(line);
            const std::vector<std::string_view> said = fileLines(*spoken);
            // Reported numbers are offsets from where this sheet line starts in the file: with
            // shown lines a and b and said lines a and B, only fileLine + 1 is reported.
            for (size_t k = 0; k < shown.size(); ++k)
                if (said.size() == shown.size() && said[k] != shown[k])
                    spokenLine(fileLine + k, said[k]);
            fileLine += shown.size();
        },
        checkSize, reading, SheetLayout::Spoken);
    // Closed inside Writing too, so a failure while closing counts as a write failure, not the
    // sheet's.
    Writing([&] { writer->close(); });
    return bytes;
}

}  // namespace tonalith
