#pragma once
// Workbooks whose one part holds every sheet (the content of an OpenDocument spreadsheet, an
// XML Spreadsheet file): facts that come late in the part, such as a sheet being hidden, are
// only known at its end, so the part is read whole on opening and every sheet kept, within the
// workbook ceilings, until it is asked for. A sheet asked for again is read again from the part.

#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonalith {

struct HeldSheets {
    std::vector<SheetInfo> sheets;
    std::vector<SheetTextBuilder> builders;  // every sheet's, or only the wanted one's
};

// Reads the part: the names of every sheet, and the cells of every sheet when wanted is empty,
// else of sheet `wanted` only. Throws Failure naming the file, or SheetTooLarge.
using HeldSheetsReader =
    std::function<HeldSheets(Package& package, const std::string& part, std::optional<size_t> wanted)>;

// Reads the part now. Throws Failure naming the file, also when it holds more than the
// workbook ceilings allow.
std::unique_ptr<WorkbookReader> OpenHeldSheets(std::unique_ptr<Package> package, const std::string& part,
                                               HeldSheetsReader read);

}  // namespace tonalith
