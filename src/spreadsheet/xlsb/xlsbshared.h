#pragma once
// The parts every sheet of a binary workbook shares: its strings and its cell formats, read
// into the same forms as an .xlsx workbook's.

#include "spreadsheet/displaytext.h"
#include "spreadsheet/ooxml/ooxmlshared.h"
#include "spreadsheet/package.h"

#include <string>
#include <vector>

namespace tonalith::xlsb {

// Reads the shared strings part (BrtSSTItem records) into strings: the text of each item,
// without its formatting runs or phonetic text.
void ReadSharedStrings(Package& package, const std::string& part, ooxml::SharedStrings& strings);
// The number format of each cell format (the BrtXF records after BrtBeginCellXFs).
std::vector<CellFormat> ReadCellFormats(Package& package, const std::string& part);

}  // namespace tonalith::xlsb
