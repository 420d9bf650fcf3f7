/*
 * Builds a WorkbookReader over an OOXML package whose parts are read through a PartReaders table.
 * OpenPackageWorkbook reads the workbook part and maps its sheets to worksheet parts through
 * relationships. It reads styles and shared strings once and renumbers sheet-local defined names
 * to the sheets kept. PackageWorkbook owns the package and hands each sheet request to
 * WorkbookCalculation, with a callback that reads a worksheet part by index. That callback passes
 * m_context, whose calculation pointer the constructor sets to the member calculation.
 */
#include "spreadsheet/ooxml/packageworkbook.h"

#include "spreadsheet/ooxml/relationships.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

namespace tonalith::ooxml {
namespace {

class PackageWorkbook final : public WorkbookReader {
public:
    // Members are built in declaration order. m_calculation comes after m_sheets and m_context, so
    // namesOf and date1904 read values already moved in.
    PackageWorkbook(std::unique_ptr<Package> package, std::vector<SheetInfo> sheets, std::vector<std::string> parts,
                    WorkbookContext context, const PartReaders& readers, bool fullCalcOnLoad,
                    std::vector<formula::DefinedName> names)
        : m_package(std::move(package)),
          m_sheets(std::move(sheets)),
          m_parts(std::move(parts)),
          m_context(std::move(context)),
          m_readers(readers),
          m_calculation(namesOf(m_sheets), m_context.date1904, fullCalcOnLoad) {
        // Worksheet readers reach this reader's own calculation through the context they are
        // given.
        m_context.calculation = &m_calculation;
        m_calculation.setNames(std::move(names));
    }

    const std::vector<SheetInfo>& sheets() const override { return m_sheets; }

    void readSheet(size_t index, SheetTextBuilder& out) override {
        // index counts the sheets kept, not the workbook's listing. The message numbers sheets
        // from 1.
        if (index >= m_sheets.size())
            throw WorkbookFailure(m_package->path(), QStringLiteral("it has no sheet number %1.").arg(index + 1));
        m_calculation.readSheet(
            index, out, m_context.formats, m_package->path(), [this](size_t sheet, SheetTextBuilder& into) {
                // An empty part name marks a sheet whose relationship was missing. It fails only
                // here, when that sheet is read.
                const auto stored = m_parts[sheet].empty() ? std::nullopt : FindPart(*m_package, m_parts[sheet]);
                if (!stored)
                    throw DamagedWorkbook(m_package->path(), QStringLiteral("the sheet \"%1\" is missing from it")
                                                                 .arg(QString::fromStdString(m_sheets[sheet].name)));
                m_readers.worksheet(*m_package, *stored, m_context, into);
            });
    }

    size_t formulasNotCalculated() const override { return m_calculation.notCalculated(); }

private:
    std::unique_ptr<Package> m_package;
    std::vector<SheetInfo> m_sheets;
    std::vector<std::string> m_parts;
    WorkbookContext m_context;
    // Held by reference, so the table passed in must outlive this reader. The XML table is a
    // namespace-scope constant.
    const PartReaders& m_readers;
    formula::WorkbookCalculation m_calculation;

    static std::vector<std::string> namesOf(const std::vector<SheetInfo>& sheets) {
        std::vector<std::string> names;
        for (const SheetInfo& sheet : sheets)
            names.push_back(sheet.name);
        return names;
    }
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenPackageWorkbook(std::unique_ptr<Package> package, const std::string& workbookPart,
                                                    const PartReaders& readers) {
    Package& parts = *package;
    WorkbookPart workbook = readers.workbook(parts, workbookPart);
    // Checked before any relationships are read.
    if (workbook.sheets.size() > limits::MaxSheets)
        throw TooManySheets(parts.path());
    const auto relationships = RelationshipsOf(parts, workbookPart);

    std::vector<SheetInfo> sheets;
    std::vector<std::string> sheetParts;
    // Each entry's place among the sheets read (chart sheets and the like are left out).
    std::vector<std::optional<uint32_t>> placeRead;
    for (SheetEntry& entry : workbook.sheets) {
        // The place is the index this entry will have among the sheets kept. For the listing
        // Sheet1, Chart1, Sheet2 the places are 0, none and 1.
        placeRead.emplace_back(static_cast<uint32_t>(sheets.size()));
        auto it = relationships.find(entry.relationshipId);
        if (it == relationships.end()) {
            // A sheet without its relationship cannot be found; say so when it is read.
            sheets.push_back(std::move(entry.info));
            sheetParts.emplace_back();
            continue;
        }
        // Types are matched by their tail, so any namespace prefix before "/worksheet" counts.
        if (!EndsWith(it->second.type, "/worksheet")) {
            placeRead.back().reset();
            continue;  // chart sheets, dialog sheets and macro sheets hold no cells to read
        }
        sheets.push_back(std::move(entry.info));
        sheetParts.push_back(it->second.target);
    }

    WorkbookContext context;
    context.date1904 = workbook.date1904;
    context.formulaNames = std::move(workbook.formulaNames);
    // Without a styles or shared-strings part, formats and strings stay empty.
    if (const Relationship* styles = FirstOfType(relationships, "/styles")) {
        if (const auto stored = FindPart(parts, styles->target))
            context.formats = readers.cellFormats(parts, *stored);
    }
    if (const Relationship* strings = FirstOfType(relationships, "/sharedStrings")) {
        if (const auto stored = FindPart(parts, strings->target))
            readers.sharedStrings(parts, *stored, context.strings);
    }
    // A name of a sheet not read is of no formula read.
    std::vector<formula::DefinedName> names;
    for (formula::DefinedName& name : workbook.definedNames) {
        // Workbook-wide names pass unchanged. With the listing above, localSheetId 2 becomes 1,
        // while 1 (the chart) or any out-of-range id drops the name.
        if (name.sheet) {
            if (*name.sheet >= placeRead.size() || !placeRead[*name.sheet])
                continue;
            name.sheet = placeRead[*name.sheet];
        }
        names.push_back(std::move(name));
    }
    return std::make_unique<PackageWorkbook>(std::move(package), std::move(sheets), std::move(sheetParts),
                                             std::move(context), readers, workbook.fullCalcOnLoad, std::move(names));
}

}  // namespace tonalith::ooxml
