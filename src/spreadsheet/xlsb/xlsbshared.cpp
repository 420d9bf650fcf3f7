// The workbook-wide parts a sheet needs: shared strings and the number formats of the cell
// formats.
#include "spreadsheet/xlsb/xlsbshared.h"

#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xlsb/xlsbrecords.h"

#include <map>

namespace tonalith::xlsb {

void ReadSharedStrings(Package& package, const std::string& part, ooxml::SharedStrings& strings) {
    const PartPlace place{package.path(), part};
    ReadRecords(
        package, part, [](uint16_t type) { return type == record::SstItem; },
        [&](uint16_t type, std::string_view data) {
            RecordReader in(data, type, place);
            in.u8();  // whether formatting runs and phonetic text follow the text; neither is shown
            const std::string text = in.wideString();
            if (strings.size() >= limits::MaxSharedStrings ||
                strings.bytes() + text.size() > limits::MaxSharedStringBytes)
                throw WorkbookFailure(place.path,
                                      QStringLiteral("it holds more shared strings than any workbook can."));
            strings.add(text);
        });
}

std::vector<CellFormat> ReadCellFormats(Package& package, const std::string& part) {
    const PartPlace place{package.path(), part};
    std::map<int, std::string> customCodes;
    std::vector<int> cellFormatIds;
    // BrtXF records also describe the cell styles (after BrtBeginCellStyleXFs); only those of
    // the cell formats are what cells refer to.
    bool inCellXfs = false;
    ReadRecords(
        package, part,
        [](uint16_t type) {
            return type == record::Fmt || type == record::Xf || type == record::BeginCellXfs ||
                   type == record::EndCellXfs;
        },
        [&](uint16_t type, std::string_view data) {
            RecordReader in(data, type, place);
            switch (type) {
            case record::BeginCellXfs: inCellXfs = true; break;
            case record::EndCellXfs: inCellXfs = false; break;
            case record::Fmt: {
                const int id = in.u16();
                customCodes[id] = in.wideString();
                break;
            }
            case record::Xf:
                if (!inCellXfs)
                    break;
                if (cellFormatIds.size() >= limits::MaxStyles)
                    throw WorkbookFailure(place.path,
                                          QStringLiteral("it holds more cell styles than any workbook can."));
                in.u16();  // the cell style it is based on
                cellFormatIds.push_back(in.u16());
                break;
            default: break;
            }
        });
    return ooxml::ResolveFormats(customCodes, cellFormatIds);
}

}  // namespace tonalith::xlsb
