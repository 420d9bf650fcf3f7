#pragma once
// One worksheet part of a binary workbook, read into the sheet text.

#include "spreadsheet/ooxml/ooxmlsheet.h"
#include "spreadsheet/package.h"
#include "spreadsheet/sheettext.h"

#include <string>

namespace tonalith::xlsb {

// Streams one worksheet part into the builder: its used range, its cells, merged areas
// applied. A sheet needs the same from its workbook as an .xlsx sheet does.
void ReadWorksheet(Package& package, const std::string& part, const ooxml::WorkbookContext& context,
                   SheetTextBuilder& out);

}  // namespace tonalith::xlsb
