/*
 * Opens a workbook whose sheets all sit in one package part. The constructor calls the reader
 * callback once with no wanted sheet, keeping every sheet's info and any cell builders it returns.
 * readSheet hands a held builder over by moving it out, and otherwise calls the reader again for
 * that sheet alone. OpenHeldSheets turns a SheetTooLarge thrown while reading into a
 * WorkbookFailure naming the file.
 */
#include "spreadsheet/heldsheets.h"

#include "spreadsheet/workbookfailure.h"

namespace tonalith {
namespace {

class HeldSheetsWorkbook final : public WorkbookReader {
public:
    HeldSheetsWorkbook(std::unique_ptr<Package> package, std::string part, HeldSheetsReader read)
        : m_package(std::move(package)), m_part(std::move(part)), m_read(std::move(read)) {
        // The reader may return fewer builders than sheets; readSheet rereads the part for any
        // index past the held ones.
        HeldSheets all = m_read(*m_package, m_part, std::nullopt);
        m_sheets = std::move(all.sheets);
        for (SheetTextBuilder& builder : all.builders)
            m_builders.emplace_back(std::move(builder));
    }

    const std::vector<SheetInfo>& sheets() const override { return m_sheets; }

    void readSheet(size_t index, SheetTextBuilder& out) override {
        if (index >= m_sheets.size())
            throw WorkbookFailure(m_package->path(), QStringLiteral("it has no sheet number %1.").arg(index + 1));
        // Each sheet is handed over once, and read again from the part if it is asked for a
        // second time.
        if (index < m_builders.size() && m_builders[index]) {
            // Clearing the optional after the move marks the sheet as taken, so a later request
            // for it goes through the reader.
            out = std::move(*m_builders[index]);
            m_builders[index].reset();
            return;
        }
        HeldSheets one = m_read(*m_package, m_part, index);
        if (!one.builders.empty())
            out = std::move(one.builders.front());
    }

private:
    std::unique_ptr<Package> m_package;
    std::string m_part;
    HeldSheetsReader m_read;
    std::vector<SheetInfo> m_sheets;
    std::vector<std::optional<SheetTextBuilder>> m_builders;
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenHeldSheets(std::unique_ptr<Package> package, const std::string& part,
                                               HeldSheetsReader read) {
    // The path is read before the package is moved into the workbook, so the failure can still
    // name the file.
    const QString path = package->path();
    try {
        return std::make_unique<HeldSheetsWorkbook>(std::move(package), part, std::move(read));
    } catch (const SheetTooLarge&) {
        throw WorkbookFailure(path, QStringLiteral("a sheet in it holds more cells than this program can read."));
    }
}

}  // namespace tonalith
