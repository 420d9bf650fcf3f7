/*
 * Declares the renderer for sections that show a value as a fraction.
 */
#pragma once

// Fraction sections.

#include "spreadsheet/numberformat/formatcode.h"

#include <string>

namespace tonalith::numfmt::detail {

std::string renderFraction(const Section& s, double absValue);

}  // namespace tonalith::numfmt::detail
