/*
 * Serves one file as the single part named at construction. find answers only that exact name, and
 * read streams the file to the sink while counting its bytes against the part size limit.
 */
#include "spreadsheet/plainfilepackage.h"

#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

namespace tonalith {

std::optional<std::string> PlainFilePackage::find(std::string_view name) const {
    if (name == m_part)
        return m_part;
    return std::nullopt;
}

void PlainFilePackage::read(const std::string& name, const ByteSink& sink) {
    if (name != m_part)
        throw DamagedWorkbook(path(), QStringLiteral("the part %1 is missing").arg(QString::fromStdString(name)));
    // A reader may go through the file more than once.
    uint64_t total = 0;
    m_file->stream([&](const char* data, size_t size) {
        total += size;
        // The limit throws before the piece that passes it reaches the sink.
        if (total > limits::MaxEntryBytes)
            throw WorkbookFailure(path(), QStringLiteral("it is larger than any workbook this program can read."));
        sink(data, size);
    });
}

}  // namespace tonalith
