// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/Crc8.h"

namespace qm52::bus {

std::uint8_t Crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc) {
    constexpr std::uint8_t ReflectedPolynomial = 0x8C;  // x^8 + x^5 + x^4 + 1, LSB first
    constexpr int BitsPerByte = 8;
    for (std::uint8_t data : bytes) {
        for (int bit = 0; bit < BitsPerByte; ++bit, data >>= 1) {
            // Compares the two low bits before the shift drops one; with crc 0 the single byte
            // 0x01 gives 0x5E, and an empty span returns crc unchanged.
            const bool mix = ((crc ^ data) & 1) != 0;
            crc >>= 1;
            if (mix) crc ^= ReflectedPolynomial;
        }
    }
    return crc;
}

}  // namespace qm52::bus
