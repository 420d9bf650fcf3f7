#pragma once

// Renders cell values the way Excel (Windows, en-US) displays them under a
// number-format code. Plain C++ with UTF-8 strings so the spreadsheet readers
// can call it for every numeric cell without pulling in Qt.

#include <memory>
#include <string>
#include <string_view>

namespace tonalith::numfmt {

namespace detail {
struct Format;
}
// A code parsed once, for a caller that formats many values under the same code (a cell
// style): it spares each value the lookup of its code.
using ParsedCode = std::shared_ptr<const detail::Format>;
ParsedCode parseCode(std::string_view code);

// What Excel shows when a date or time cannot be displayed (a negative serial
// or one past 9999-12-31). Excel fills the cell with '#', and its text export
// writes 255 of them whatever the column width.
inline const std::string kOutOfRange(255, '#');

// Excel's displayed text for a number under a format code (en-US, Excel on
// Windows). Invalid codes fall back to General.
std::string formatValue(double value, std::string_view code, bool date1904 = false);
std::string formatValue(double value, const ParsedCode& code, bool date1904 = false);

// How a value that the code shows as a date or time is said, for speech: the day and the year
// as numbers and the month by its name, in the order the code shows them ("5 January 2024"
// under dd/mm/yyyy, "January 5, 2024" under m/d/yyyy), a time of day in hours and minutes
// ("one 36 PM" for 13:36), a duration in its units ("28 hours 48 minutes"); the code's own text
// around them is kept. Empty when the code shows the value as no date or time.
std::string spokenValue(double value, const ParsedCode& code, bool date1904 = false);
// The same for a count of days from 1899-12-30 in the Gregorian calendar, as OpenDocument
// stores dates and times: any year from 1 to 9999, the true weekday, and a duration that keeps
// its sign under every elapsed unit ("minus 28 hours 48 minutes").
std::string spokenDays(double days, const ParsedCode& code);

// Text cell under a format code: the text section (4th section, or a section
// with @) applied, else the text unchanged.
std::string formatText(std::string_view text, std::string_view code);

// General format: Excel's 11-character rule with its switch to scientific
// notation.
std::string formatGeneral(double value);

// Format code of a built-in id 0..49 (en-US), empty when the id has none.
std::string builtinCode(int id);
// The code for an id that a workbook uses without defining it: the built-in code, or for the
// ids East Asian versions of Excel keep for their own date formats (27 to 31, 50 to 58), the
// date format Excel in English shows for them; empty (General) for anything else.
std::string undefinedIdCode(int id);

// True when a number section of the code shows a date or a time.
bool isDateCode(std::string_view code);

// True when Excel would accept the code; formatValue falls back to General
// for codes where this is false.
bool isValidCode(std::string_view code);

}  // namespace tonalith::numfmt
