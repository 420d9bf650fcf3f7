#pragma once

// The second pass over a parsed section.

#include "spreadsheet/numberformat/formatcode.h"

namespace tonalith::numfmt::detail {

// Second pass over a parsed section: what kind it is, and its tokens readied for rendering.
Kind classify(const Section& s);
void prepareDate(Section& s);
void prepareNumber(Section& s);

}  // namespace tonalith::numfmt::detail
