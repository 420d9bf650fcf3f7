#pragma once
// A workbook in an OOXML package, whichever form its parts take: XML (.xlsx) or records
// (.xlsb). Both find their sheets, styles and shared strings through the same relationships;
// only the reading of each part differs.

#include "spreadsheet/formula/workbookcalculation.h"
#include "spreadsheet/ooxml/ooxmlsheet.h"
#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"

#include <memory>
#include <string>
#include <vector>

namespace tonalith::ooxml {

// A sheet as the workbook part lists it.
struct SheetEntry {
    SheetInfo info;
    std::string relationshipId;
};

// What the workbook part says: its sheets in workbook order, the date system, and whether
// every formula is to be calculated when the workbook opens.
struct WorkbookPart {
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    bool fullCalcOnLoad = false;
    std::shared_ptr<const xlsb::FormulaNames> formulaNames;  // .xlsb only
    // Defined names; a sheet's by its place among `sheets`.
    std::vector<formula::DefinedName> definedNames;
};

// How one form of workbook reads each of its parts; each throws Failure naming the file.
struct PartReaders {
    WorkbookPart (*workbook)(Package& package, const std::string& part);
    std::vector<CellFormat> (*cellFormats)(Package& package, const std::string& part);
    void (*sharedStrings)(Package& package, const std::string& part, SharedStrings& strings);
    void (*worksheet)(Package& package, const std::string& part, const WorkbookContext& context, SheetTextBuilder& out);
};

// Opens the workbook whose workbook part (stored name) is workbookPart: worksheets in
// workbook order through their relationships (chart, dialog and macro sheets left out),
// styles and shared strings read now, each sheet when it is asked for.
std::unique_ptr<WorkbookReader> OpenPackageWorkbook(std::unique_ptr<Package> package, const std::string& workbookPart,
                                                    const PartReaders& readers);

}  // namespace tonalith::ooxml
