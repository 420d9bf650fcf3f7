#pragma once
// The RK number of the Excel file formats, binary and legacy alike: a compact cell value that
// packs a whole number or the high bits of a double into four bytes.

#include <cstdint>

namespace tonalith {

// The number an RK value stands for: a 30-bit whole number or the high 30 bits of a double,
// either of them possibly a hundredth of what is stored.
double DecodeRk(uint32_t rk);

}  // namespace tonalith
