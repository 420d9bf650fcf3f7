#pragma once

// Date and time sections as a person says them.

#include "spreadsheet/numberformat/formatcode.h"

#include <string>

namespace tonalith::numfmt::detail {

// The words for a value under a date section (see numfmt::spokenValue); empty when the section
// shows it as no date or time (out of range).
std::string speakDate(const Section& s, double value, bool date1904);
// The same for a plain count of days from 1899-12-30 (see momentOfDays).
std::string speakDays(const Section& s, double days);

}  // namespace tonalith::numfmt::detail
