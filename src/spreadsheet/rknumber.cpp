/*
 * Decodes an RK value: bit 1 picks a signed 30-bit whole number over a double's high bits, and bit
 * 0 asks for a division by 100.
 */
#include "spreadsheet/rknumber.h"

#include <bit>

namespace tonalith {

double DecodeRk(uint32_t rk) {
    double value;
    if (rk & 0x02)
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    else
        value = std::bit_cast<double>(static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32);
    return (rk & 0x01) ? value / 100 : value;
}

}  // namespace tonalith
