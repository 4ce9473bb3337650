// SPDX-License-Identifier: GPL-3.0-or-later
// The DS18x20 scratchpad as the data sheets lay it out: power-up contents, the temperature
// registers a conversion leaves, and the CRC byte.
#pragma once

#include <array>
#include <cstdint>

#include "tools/owsim/SensorType.h"

namespace qm52::owsim {

using Scratchpad = std::array<std::uint8_t, 9>;

// The alarm registers and (DS18B20 only) the configuration register kept in EEPROM.
struct Eeprom {
    std::uint8_t th = 0x4B;  // 75 °C, the factory setting
    std::uint8_t tl = 0x46;  // 70 °C
    std::uint8_t config = 0x7F;
};

// Scratchpad byte positions.
enum ScratchpadByte : int {
    kTempLsb = 0,
    kTempMsb = 1,
    kTh = 2,
    kTl = 3,
    kConfig = 4,  // reserved (0xFF) on DS18S20 and DS1820
    kCountRemain = 6,
    kCountPerC = 7,
    kCrc = 8
};

constexpr int kMinResolution = 9;  // bits of a DS18B20 reading at configuration 0x1F
constexpr int kMaxResolution = 12;

constexpr int kMinSixteenths = -55 * 16;  // the sensors' measuring range
constexpr int kMaxSixteenths = 125 * 16;

// A DS18B20 configuration byte as the register keeps it: only the resolution bits 5 and 6
// are writable; bits 0 to 4 read 1 and bit 7 reads 0.
std::uint8_t StoredConfig(std::uint8_t written);

// The resolution the configuration register of a DS18B20 scratchpad sets, 9 to 12 bits.
int Ds18b20Resolution(const Scratchpad& pad);

// The contents right after power-up: 85 °C in the temperature registers, alarm and
// configuration registers recalled from EEPROM, valid CRC.
Scratchpad PowerUpScratchpad(SensorType type, const Eeprom& eeprom);

// Writes the temperature registers a conversion of `sixteenths` (1/16 °C) leaves: DS18B20
// two's complement at the resolution of its configuration byte (the dropped low bits read
// 0), byte 6 = 0x10 minus the low four bits, as genuine parts leave it; DS18S20/DS1820 in 0.5 °C
// units with COUNT_REMAIN and COUNT_PER_C chosen so that TEMP_READ - 0.25 + (COUNT_PER_C -
// COUNT_REMAIN) / COUNT_PER_C gives the value exactly. Recomputes the CRC.
void LatchTemperature(SensorType type, int sixteenths, Scratchpad& pad);

// Sets byte 8 to the CRC of bytes 0 to 7.
void UpdateCrc(Scratchpad& pad);

}  // namespace qm52::owsim
