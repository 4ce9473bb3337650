// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/DallasCrc.h"

namespace qm52::owsim {

namespace {
// Computes the checksum bit by bit without a table; the register starts at 0, so no bytes at all
// give 0.
constexpr std::uint8_t kReflectedPolynomial = 0x8C;  // x^8 + x^5 + x^4 + 1, bit-reversed
}

std::uint8_t DallasCrc8(const std::uint8_t* data, std::size_t count) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            // The single byte 0x01 mixes here first, giving 0x8C, and ends as 0x5E.
            if (mix) crc ^= kReflectedPolynomial;
            byte >>= 1;
        }
    }
    return crc;
}

}  // namespace qm52::owsim
