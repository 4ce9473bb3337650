// SPDX-License-Identifier: GPL-3.0-or-later
// The published 1-Wire and DS18x20 command codes the program sends.
#pragma once

#include <cstdint>

namespace qm52::bus {

inline constexpr std::uint8_t ReadRomCommand = 0x33;
inline constexpr std::uint8_t SkipRom = 0xCC;
inline constexpr std::uint8_t MatchRom = 0x55;
inline constexpr std::uint8_t SearchRomCommand = 0xF0;
inline constexpr std::uint8_t ConvertT = 0x44;
inline constexpr std::uint8_t ReadScratchpadCommand = 0xBE;
inline constexpr std::uint8_t WriteScratchpadCommand = 0x4E;
inline constexpr std::uint8_t CopyScratchpadCommand = 0x48;
inline constexpr std::uint8_t ReadPowerSupplyCommand = 0xB4;

}  // namespace qm52::bus
