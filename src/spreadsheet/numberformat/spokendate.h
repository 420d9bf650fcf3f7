#pragma once

// Date and time sections as a person says them.

#include "spreadsheet/numberformat/formatcode.h"

#include <string>

namespace tonalith::numfmt::detail {

// The words for a value under a date section (see numfmt::spokenValue); empty when the section
// shows it as no date or time (out of range).
std::string speakDate(const Section& s, double value, bool date1904);

}  // namespace tonalith::numfmt::detail
