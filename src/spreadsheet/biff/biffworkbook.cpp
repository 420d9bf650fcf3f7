#include "spreadsheet/biff/biffworkbook.h"

#include "common/failure.h"
#include "spreadsheet/biff/biffcompound.h"
#include "spreadsheet/biff/biffglobals.h"
#include "spreadsheet/biff/biffsheet.h"

#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace tonalith {
namespace {

using biff::FormatError;

// Every reader words its failures the same way: the file, then why it cannot be read.
Failure cannotRead(const QString& path, const QString& reason, int number = FailureNumber::TypeMismatch) {
    return WorkbookFailure(path, reason, number);
}

Failure describe(const FormatError& error, const QString& path) {
    switch (error.kind) {
    case FormatError::Kind::NotCompound:
        return cannotRead(path, QStringLiteral("it is not an Excel 97-2003 workbook."));
    case FormatError::Kind::Encrypted: return cannotRead(path, QStringLiteral("it is password-protected."));
    case FormatError::Kind::TooOld:
        return cannotRead(path, QStringLiteral("it was saved by a version of Excel older than Excel 5, which this "
                                               "program cannot read; save it as .xlsx first."));
    case FormatError::Kind::TooLarge:
        return cannotRead(path, QStringLiteral("it holds more than this program can read."));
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
        if (m_globals.sheets.size() > limits::MaxSheets)
            throw TooManySheets(m_path);
        m_sheets.reserve(m_globals.sheets.size());
        for (const biff::SheetEntry& sheet : m_globals.sheets)
            m_sheets.push_back(SheetInfo{sheet.name, sheet.hidden});
    }

    const std::vector<SheetInfo>& sheets() const override { return m_sheets; }

    void readSheet(size_t index, SheetTextBuilder& out) override {
        if (index >= m_globals.sheets.size())
            throw cannotRead(m_path, QStringLiteral("it has no sheet %1.").arg(index + 1));
        try {
            CellSink sink(out, m_path, limits::MaxRows, biff::SheetColumns);
            biff::ReadSheetCells(m_stream, m_globals.sheets[index], m_globals, sink);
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

// Opens the workbook in `bytes`; `start` is its first bytes, enough to tell its kind.
std::unique_ptr<WorkbookReader> openWorkbook(const biff::CompoundBytes& bytes, std::string_view start,
                                             const QString& path) {
    try {
        if (bytes.size() == 0)
            throw cannotRead(path, QStringLiteral("the file is empty."));
        if (!biff::HasCompoundSignature(start) && startsLikeOldWorkbook(start))
            throw FormatError{FormatError::Kind::TooOld, {}};
        const biff::CompoundFile compound(bytes);
        // A password-protected .xlsx is a compound document holding the encrypted package.
        if (compound.hasRootStream(u"EncryptionInfo") || compound.hasRootStream(u"EncryptedPackage"))
            throw FormatError{FormatError::Kind::Encrypted, {}};
        // Excel 97 and later name the stream "Workbook"; Excel 5 and 95 name it "Book".
        for (const auto& [name, version] : {std::pair{u"Workbook", 8}, std::pair{u"Book", 5}}) {
            auto place = compound.rootStream(name);
            if (!place)
                continue;
            if (!place->inFile)
                return std::make_unique<BiffWorkbook>(std::move(place->copy), 0, place->size, version, path);
            return std::make_unique<BiffWorkbook>(std::string(bytes.memory().substr(place->offset, place->size)), 0,
                                                  place->size, version, path);
        }
        if (compound.hasRootStream(u"WordDocument"))
            throw cannotRead(path, QStringLiteral("it is a Word document, not a workbook."));
        if (compound.hasRootStream(u"PowerPoint Document"))
            throw cannotRead(path, QStringLiteral("it is a PowerPoint presentation, not a workbook."));
        throw cannotRead(path, QStringLiteral("it is an Office file that holds no workbook."));
    } catch (const FormatError& error) {
        throw describe(error, path);
    } catch (const std::bad_alloc&) {
        throw cannotRead(path, QStringLiteral("it is too large for the memory available."));
    }
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenBiffWorkbookBytes(std::string_view bytes, const QString& path) {
    return openWorkbook(biff::CompoundBytes(bytes), bytes, path);
}

std::unique_ptr<WorkbookReader> OpenBiffWorkbook(const WorkbookFile& file) {
    const QString& path = file.path();
    // Read, not mapped (a mapped file that shrinks under us would end the program), and only
    // the parts that are needed: the header, the tables, the directory and the workbook stream.
    const biff::CompoundBytes bytes(file.descriptor(), file.size());
    std::string start;
    try {
        bytes.append(start, 0, static_cast<size_t>(std::min<uint64_t>(bytes.size(), 8)));
    } catch (const FormatError& error) {
        throw describe(error, path);
    }
    return openWorkbook(bytes, start, path);
}

}  // namespace tonalith
