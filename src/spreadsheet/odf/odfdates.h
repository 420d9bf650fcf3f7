#pragma once
// Dates and times of OpenDocument cells as they are said: the value an office:date-value or
// office:time-value holds, as a count of days, said through the cell's date style.

#include "spreadsheet/odf/odfdatastyles.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonalith::odf {

// Days from 1899-12-30 of an office:date-value ("2024-01-05", "2024-01-05T13:36:29.5"); empty
// when it is no date.
std::optional<double> DateValueDays(std::string_view value);
// Days of an office:time-value, an ISO 8601 duration ("PT13H36M29S", "-PT28H48M", "P1DT2H");
// empty when it is none or counts years or months, which have no fixed length.
std::optional<double> TimeValueDays(std::string_view value);

// How a cell of this office:value-type and value is said under its date style: a date or time
// by its style, or without one by the standard format LibreOffice shows it with (a date as
// "01/05/24 12:00 AM", a time as "01:36:29 PM"); a number only when its style shows a date,
// counted from nullDate (days from 1899-12-30). Empty for anything said as it shows: a text,
// a number, a date whose style shows it as a number.
std::string SpokenCellDate(std::string_view type, std::string_view value, const DateStyle& style, double nullDate = 0);

}  // namespace tonalith::odf
