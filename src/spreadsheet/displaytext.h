#pragma once
// What a cell shows: numbers through their number format, text through the format's text
// section, booleans and errors as Excel writes them. Every reader goes through here so that
// a value looks the same whichever file kind it came from.

#include "spreadsheet/numberformat/numberformat.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tonalith {

// A number format resolved once per style, so each cell costs no more than it must.
class CellFormat {
public:
    CellFormat() = default;  // General
    explicit CellFormat(std::string code);

    bool isGeneral() const { return m_general; }
    // False when text shows through this format unchanged.
    bool changesText() const { return m_touchesText; }
    const std::string& code() const { return m_code; }
    std::string number(double value, bool date1904) const;
    std::string text(std::string_view value) const;
    // True when some numbers show as a date or time under this format.
    bool showsDate() const { return m_date; }
    // How a number shown as a date or time is said (numfmt::spokenValue); empty for any other.
    std::string spoken(double value, bool date1904) const {
        return m_date ? numfmt::spokenValue(value, m_parsed, date1904) : std::string();
    }

private:
    std::string m_code;
    numfmt::ParsedCode m_parsed;  // null for General
    bool m_general = true;
    bool m_touchesText = false;  // the code has a text section that changes how text shows
    bool m_date = false;
};

// The en-US built-in format for an id; General for ids without one.
CellFormat BuiltinFormat(int id);

inline std::string_view BooleanText(bool value) { return value ? "TRUE" : "FALSE"; }
// What a cell shows for one of Excel's error codes (the same in .xls and .xlsb files); empty
// for a code Excel does not write.
std::string_view ErrorCodeText(uint8_t code);

}  // namespace tonalith
