// SPDX-License-Identifier: GPL-3.0-or-later
// The 64-bit ROM code in read order: family code, 48-bit serial number least significant
// byte first, CRC; and the defaults owsim gives each sensor type.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/owsim/SensorType.h"

namespace qm52::owsim {

using Rom = std::array<std::uint8_t, 8>;

constexpr int kRomCrcIndex = 7;
constexpr std::uint8_t kFamilyDs18s20 = 0x10;  // also DS1820
constexpr std::uint8_t kFamilyDs18b20 = 0x28;
constexpr std::uint8_t kFamilySerialNumber = 0x01;  // a silicon serial number: no sensor

// 14 hex digits (the CRC is appended) or 16 (taken as given, so it may be wrong on
// purpose); blanks between pairs allowed.
std::optional<Rom> ParseRom(std::string_view text);

// Sets byte 7 to the CRC of bytes 0 to 6.
void UpdateRomCrc(Rom& rom);

// 28 A2 3B 4C 01 08 00 for a DS18B20, the same serial with family 10 for a DS18S20, and
// serial bytes 6:5 = 0x0007 for a DS1820 (a DS18S20 has 8 or more there), family 01 for a
// device that is no sensor; valid CRC.
Rom DefaultRom(SensorType type);

// The type a ROM stands for: family 10 with serial bytes 6:5 below 8 is a DS1820, other
// family 10 codes a DS18S20; any other family answers like a DS18B20.
SensorType TypeOfRom(const Rom& rom);

}  // namespace qm52::owsim
