#include "spreadsheet/biff/biffworkbook.h"

#include "common/failure.h"
#include "spreadsheet/biff/biffcompound.h"
#include "spreadsheet/biff/biffglobals.h"
#include "spreadsheet/biff/biffsheet.h"

#include <QFile>

#include <new>
#include <stdexcept>

namespace tonalith {
namespace {

using biff::FormatError;

// Every reader words its failures the same way: the file, then why it cannot be read.
Failure cannotRead(const QString& path, const QString& reason, int number = FailureNumber::TypeMismatch) {
    return Failure(QStringLiteral("%1 cannot be read: %2").arg(path, reason), number);
}

Failure describe(const FormatError& error, const QString& path) {
    switch (error.kind) {
    case FormatError::Kind::NotCompound:
        return cannotRead(path, QStringLiteral("it is not an Excel 97-2003 workbook."));
    case FormatError::Kind::Encrypted: return cannotRead(path, QStringLiteral("it is password-protected."));
    case FormatError::Kind::TooOld:
        return cannotRead(path, QStringLiteral("it was saved by a version of Excel older than Excel 5, which this "
                                               "program cannot read; save it as .xlsx first."));
    case FormatError::Kind::Damaged: break;
    }
    return cannotRead(path, QStringLiteral("the file is damaged (%1).").arg(QString::fromStdString(error.reason)));
}

// Workbooks from before Excel 5 are a bare record stream, not a compound document.
bool startsLikeOldWorkbook(std::string_view bytes) {
    return bytes.size() >= 4 && bytes[0] == 0x09 && (bytes[1] == 0x00 || bytes[1] == 0x02 || bytes[1] == 0x04);
}

class BiffWorkbook final : public WorkbookReader {
public:
    // `storage` holds the stream at `offset`; the reader keeps it and reads from it directly.
    BiffWorkbook(std::string storage, size_t offset, size_t size, int version, const QString& path)
        : m_storage(std::move(storage)), m_stream(std::string_view(m_storage).substr(offset, size)), m_path(path) {
        biff::ReadGlobals(m_stream, version, m_globals);
        m_sheets.reserve(m_globals.sheets.size());
        for (const biff::SheetEntry& sheet : m_globals.sheets)
            m_sheets.push_back(SheetInfo{sheet.name, sheet.hidden});
    }

    const std::vector<SheetInfo>& sheets() const override { return m_sheets; }

    void readSheet(size_t index, SheetTextBuilder& out) override {
        if (index >= m_globals.sheets.size())
            throw cannotRead(m_path, QStringLiteral("it has no sheet %1.").arg(index + 1));
        try {
            biff::ReadSheetCells(m_stream, m_globals.sheets[index], m_globals, out);
        } catch (const FormatError& error) {
            throw describe(error, m_path);
        } catch (const std::length_error&) {  // the sheet text builder's limits
            throw cannotRead(m_path, QStringLiteral("its sheet \"%1\" holds more text than this program can keep.")
                                         .arg(QString::fromStdString(m_sheets[index].name)));
        } catch (const std::bad_alloc&) {
            throw cannotRead(m_path, QStringLiteral("it is too large for the memory available."));
        }
    }

private:
    std::string m_storage;
    std::string_view m_stream;
    QString m_path;
    biff::Globals m_globals;
    std::vector<SheetInfo> m_sheets;
};

// Opens the workbook in `bytes`. When `file` holds those bytes and the workbook stream lies in
// one run of them, the reader takes over `file` rather than copying the stream out of it.
std::unique_ptr<WorkbookReader> openWorkbook(std::string_view bytes, std::string* file, const QString& path) {
    try {
        if (bytes.empty())
            throw cannotRead(path, QStringLiteral("the file is empty."));
        if (!biff::HasCompoundSignature(bytes) && startsLikeOldWorkbook(bytes))
            throw FormatError{FormatError::Kind::TooOld, {}};
        const biff::CompoundFile compound(bytes);
        // Excel 97 and later name the stream "Workbook"; Excel 5 and 95 name it "Book".
        for (const auto& [name, version] : {std::pair{u"Workbook", 8}, std::pair{u"Book", 5}}) {
            auto place = compound.rootStream(name);
            if (!place)
                continue;
            if (!place->inFile)
                return std::make_unique<BiffWorkbook>(std::move(place->copy), 0, place->size, version, path);
            if (file)
                return std::make_unique<BiffWorkbook>(std::move(*file), place->offset, place->size, version, path);
            return std::make_unique<BiffWorkbook>(std::string(bytes.substr(place->offset, place->size)), 0, place->size,
                                                  version, path);
        }
        // A password-protected .xlsx is a compound document holding the encrypted package.
        if (compound.rootStream(u"EncryptedPackage"))
            throw FormatError{FormatError::Kind::Encrypted, {}};
        throw cannotRead(path, QStringLiteral("it is an Office file that holds no workbook."));
    } catch (const FormatError& error) {
        throw describe(error, path);
    } catch (const std::bad_alloc&) {
        throw cannotRead(path, QStringLiteral("it is too large for the memory available."));
    }
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenBiffWorkbookBytes(std::string_view bytes, const QString& path) {
    return openWorkbook(bytes, nullptr, path);
}

std::unique_ptr<WorkbookReader> OpenBiffWorkbook(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            throw cannotRead(path, QStringLiteral("the file does not exist."), FailureNumber::FileNotFound);
        throw cannotRead(path, QStringLiteral("the file cannot be opened (%1).").arg(file.errorString()),
                         FailureNumber::PermissionDenied);
    }
    // Read, not mapped: a mapped file that shrinks under us would end the program.
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        throw cannotRead(path, QStringLiteral("it is too large for the memory available."));
    }
    if (file.read(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        throw cannotRead(path, QStringLiteral("the file cannot be read to its end (%1).").arg(file.errorString()));
    const std::string_view view(bytes);
    return openWorkbook(view, &bytes, path);
}

}  // namespace tonalith
