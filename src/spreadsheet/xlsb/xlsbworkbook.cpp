#include "spreadsheet/xlsb/xlsbworkbook.h"

#include "common/failure.h"
#include "spreadsheet/ooxml/packageworkbook.h"
#include "spreadsheet/xlsb/xlsbformula.h"
#include "spreadsheet/xlsb/xlsbrecords.h"
#include "spreadsheet/xlsb/xlsbshared.h"
#include "spreadsheet/xlsb/xlsbsheet.h"

#include <algorithm>

namespace tonalith {
namespace {

using namespace xlsb;

// Far above the sheets any workbook holds; a list longer than this is damage.
constexpr size_t MaxSheets = 1u << 20;
// Far above the names and 3-D references any workbook holds; more are not kept, and formulas
// that use them are not calculated.
constexpr size_t MaxFormulaNames = 1u << 20;
constexpr size_t MaxFormulaNameBytes = 16u << 20;

// A name as formulas see it; empty once the names kept reach their bound.
std::string keptName(RecordReader& in, xlsb::FormulaNames& names) {
    std::string name;
    try {
        name = in.wideString();
    } catch (const Failure&) {
        return {};
    }
    if (names.nameBytes + name.size() > MaxFormulaNameBytes)
        return {};
    names.nameBytes += name.size();
    return name;
}

bool isWorkbookRecord(uint16_t type) {
    switch (type) {
    case record::BundleSh:
    case record::WbProp:
    case record::CalcProp:
    case record::Name:
    case record::SupBookSrc:
    case record::SupSelf:
    case record::SupSame:
    case record::SupAddin:
    case record::PlaceholderName:
    case record::ExternSheet: return true;
    default: return false;
    }
}

// What formulas name. Only workbooks calculated on load need it, so a record that cannot be
// read here leaves its name out rather than failing the workbook.
void readFormulaName(uint16_t type, RecordReader& in, xlsb::FormulaNames& names) {
    using Link = xlsb::FormulaNames::Link;
    switch (type) {
    case record::Name: {
        std::string name;
        if (in.remaining() >= 9) {
            in.skip(9);  // flags, shortcut key, the sheet it belongs to
            name = keptName(in, names);
        }
        if (names.definedNames.size() < MaxFormulaNames)
            names.definedNames.push_back(std::move(name));
        return;
    }
    case record::SupSelf:
    case record::SupSame:
    case record::SupAddin:
    case record::SupBookSrc:
        if (names.links.size() >= MaxFormulaNames)
            return;
        names.links.push_back(type == record::SupSelf    ? Link::Self
                              : type == record::SupSame  ? Link::Same
                              : type == record::SupAddin ? Link::AddIn
                                                         : Link::Other);
        names.added.emplace_back();
        return;
    case record::PlaceholderName:
        if (!names.added.empty() && names.added.back().size() < MaxFormulaNames && in.remaining() >= 4)
            names.added.back().push_back(keptName(in, names));
        return;
    case record::ExternSheet: {
        if (in.remaining() < 4)
            return;
        const size_t count = std::min<size_t>({in.u32(), in.remaining() / 12, MaxFormulaNames});
        for (size_t i = 0; i < count; ++i) {
            xlsb::FormulaNames::SheetRange range;
            range.link = in.u32();
            range.first = static_cast<int32_t>(in.u32());
            range.last = static_cast<int32_t>(in.u32());
            names.externSheets.push_back(range);
        }
        return;
    }
    default: return;
    }
}

// The sheet list, the date system, whether to calculate every formula on load, and what
// formulas name. Each BrtBundleSh names one sheet, in workbook order: its visibility, its tab
// id, the relationship that leads to its part and its name.
ooxml::WorkbookPart readWorkbookPart(Package& package, const std::string& part) {
    ooxml::WorkbookPart workbook;
    auto names = std::make_shared<xlsb::FormulaNames>();
    const PartPlace place{package.path(), part};
    ReadRecords(package, part, isWorkbookRecord, [&](uint16_t type, std::string_view data) {
        RecordReader in(data, type, place);
        if (type == record::WbProp) {
            workbook.date1904 = (in.u32() & 0x1) != 0;
            return;
        }
        if (type == record::CalcProp) {
            // Engine id, mode, iteration count and limit, threads, then the flags.
            if (in.remaining() >= 26) {
                in.skip(24);
                workbook.fullCalcOnLoad = (in.u16() & 0x1) != 0;
            }
            return;
        }
        if (type != record::BundleSh) {
            readFormulaName(type, in, *names);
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
        names->sheets.push_back(entry.info.name);
        workbook.sheets.push_back(std::move(entry));
    });
    workbook.formulaNames = std::move(names);
    return workbook;
}

const ooxml::PartReaders RecordParts{readWorkbookPart, xlsb::ReadCellFormats, xlsb::ReadSharedStrings,
                                     xlsb::ReadWorksheet};

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsbWorkbook(std::unique_ptr<Package> package, const std::string& workbookPart) {
    return ooxml::OpenPackageWorkbook(std::move(package), workbookPart, RecordParts);
}

}  // namespace tonalith
