#pragma once

// Date and time sections.

#include "spreadsheet/numberformat/formatcode.h"

#include <string>

namespace tonalith::numfmt::detail {

std::string renderDate(const Section& s, double value, bool date1904);

}  // namespace tonalith::numfmt::detail
