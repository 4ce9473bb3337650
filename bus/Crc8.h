// SPDX-License-Identifier: GPL-3.0-or-later
// The Dallas/Maxim CRC-8 of the ROM code and the scratchpad.
#pragma once

#include <cstdint>
#include <span>

namespace qm52::bus {

// The CRC-8 (x^8 + x^5 + x^4 + 1, least significant bit first) of bytes, continued from
// `crc`. Bytes followed by their own CRC give 0.
std::uint8_t Crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc = 0);

}  // namespace qm52::bus
