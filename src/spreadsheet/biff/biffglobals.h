#pragma once
// What a legacy workbook's globals part holds that its sheets need: the string table, the
// number format of each cell style, the date system and the list of sheets.

#include "spreadsheet/biff/biffrecords.h"
#include "spreadsheet/displaytext.h"
#include "spreadsheet/sheettext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::biff {

struct SheetEntry {
    std::string name;  // UTF-8
    bool hidden = false;
    size_t offset = 0;  // of the sheet's BOF record in the workbook stream
    size_t end = 0;     // where the next sheet starts, or the end of the stream
};

struct Globals {
    int version = 8;  // 8 for Excel 97 and later, 5 for Excel 5 and 95
    bool date1904 = false;
    Codepage codepage;
    std::vector<std::string> strings;   // the shared string table
    std::vector<CellFormat> xfFormats;  // the number format of each cell style, parsed once
    std::vector<SheetEntry> sheets;     // worksheets in tab order
};

// Reads the globals at the start of the stream and finds the worksheets. `version` is the one
// the stream's name suggests, used when the first record does not say. Throws FormatError.
void ReadGlobals(std::string_view stream, int version, Globals& globals);

}  // namespace tonalith::biff
