#pragma once
// Small text forms of SpreadsheetML: cell references, numbers, ISO dates and the _xHHHH_
// escapes Excel uses for characters XML cannot carry.

#include "spreadsheet/sheettext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonalith::ooxml {

struct CellPosition {
    uint32_t row = 0;     // 0-based
    uint32_t column = 0;  // 0-based
};

// "B3" -> row 2, column 1; "$B$3" as well. Empty when malformed or beyond Excel's sheet size.
std::optional<CellPosition> ParseCellReference(std::string_view reference);
// The same, but a well-formed reference beyond the sheet's last row or column is kept: its
// row is then limits::MaxRows and its column limits::MaxColumns (or more), whatever it said.
std::optional<CellPosition> ParseCellPlace(std::string_view reference);
// "A1:C2" (or a single cell) -> the area. Empty when malformed.
std::optional<CellArea> ParseCellRange(std::string_view range);
// A decimal number as SpreadsheetML writes it ("12", "-1.5E-3"); empty when it is not one.
std::optional<double> ParseNumber(std::string_view text);
// An ISO 8601 date, date-time or time ("2024-01-15", "2024-01-15T10:30:00Z", "10:30:00") as a
// serial number of the 1900 or 1904 date system, the way Excel would store it.
std::optional<double> IsoDateToSerial(std::string_view text, bool date1904);
// Replaces each _xHHHH_ by the UTF-16 code unit it names (pairs make one character), in place.
// "_x005F_" protects an underscore, so "_x005F_x0041_" stands for the text "_x0041_".
void DecodeEscapes(std::string& text);

}  // namespace tonalith::ooxml
