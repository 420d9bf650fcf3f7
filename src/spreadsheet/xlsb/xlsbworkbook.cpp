#include "spreadsheet/xlsb/xlsbworkbook.h"

#include "spreadsheet/ooxml/packageworkbook.h"
#include "spreadsheet/xlsb/xlsbrecords.h"
#include "spreadsheet/xlsb/xlsbshared.h"
#include "spreadsheet/xlsb/xlsbsheet.h"

namespace tonalith {
namespace {

using namespace xlsb;

// Far above the sheets any workbook holds; a list longer than this is damage.
constexpr size_t MaxSheets = 1u << 20;

// The sheet list and the date system. Each BrtBundleSh names one sheet, in workbook order:
// its visibility, its tab id, the relationship that leads to its part and its name.
ooxml::WorkbookPart readWorkbookPart(Package& package, const std::string& part) {
    ooxml::WorkbookPart workbook;
    const PartPlace place{package.path(), part};
    ReadRecords(
        package, part, [](uint16_t type) { return type == record::BundleSh || type == record::WbProp; },
        [&](uint16_t type, std::string_view data) {
            RecordReader in(data, type, place);
            if (type == record::WbProp) {
                workbook.date1904 = (in.u32() & 0x1) != 0;
                return;
            }
            const uint32_t state = in.u32();  // 0 visible, 1 hidden, 2 very hidden
            in.u32();                         // tab id
            ooxml::SheetEntry entry;
            entry.relationshipId = in.nullableWideString().value_or(std::string());
            entry.info.name = in.wideString();
            entry.info.hidden = state != 0;
            if (workbook.sheets.size() >= MaxSheets)
                Damaged(place, QStringLiteral("it names too many sheets"));
            workbook.sheets.push_back(std::move(entry));
        });
    return workbook;
}

const ooxml::PartReaders RecordParts{readWorkbookPart, xlsb::ReadCellFormats, xlsb::ReadSharedStrings,
                                     xlsb::ReadWorksheet};

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsbWorkbook(std::unique_ptr<Package> package, const std::string& workbookPart) {
    return ooxml::OpenPackageWorkbook(std::move(package), workbookPart, RecordParts);
}

}  // namespace tonalith
