#include "spreadsheet/plainfilepackage.h"

#include "common/paths.h"
#include "common/textfile.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace tonalith {

std::unique_ptr<PlainFilePackage> PlainFilePackage::open(const QString& path, std::string partName) {
    FileHandle file = OpenFile(path, "rb");
    if (!file)
        throw WorkbookFailure(path, QStringLiteral("the file cannot be opened (%1).").arg(SystemErrorText(errno)),
                              FailureNumber::PermissionDenied);
    return std::unique_ptr<PlainFilePackage>(new PlainFilePackage(path, std::move(partName)));
}

std::optional<std::string> PlainFilePackage::find(std::string_view name) const {
    if (name == m_part)
        return m_part;
    return std::nullopt;
}

void PlainFilePackage::read(const std::string& name, const ByteSink& sink) {
    if (name != m_part)
        throw DamagedWorkbook(m_path, QStringLiteral("the part %1 is missing").arg(QString::fromStdString(name)));
    // Opened again for every read: a reader may go through the file more than once.
    FileHandle file = OpenFile(m_path, "rb");
    if (!file)
        throw WorkbookFailure(m_path, QStringLiteral("the file cannot be opened (%1).").arg(SystemErrorText(errno)),
                              FailureNumber::PermissionDenied);
    std::vector<char> buffer(256 * 1024);
    uint64_t total = 0;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0) {
            total += got;
            if (total > limits::MaxEntryBytes)
                throw WorkbookFailure(m_path, QStringLiteral("it is larger than any workbook this program can read."));
            sink(buffer.data(), got);
        }
        if (got < buffer.size()) {
            if (std::ferror(file.get()))
                throw WorkbookFailure(m_path, QStringLiteral("the file cannot be read to its end."));
            return;
        }
    }
}

}  // namespace tonalith
