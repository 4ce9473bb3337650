// SPDX-License-Identifier: GPL-3.0-or-later
// What a ROM code says about the sensor: its type, the serial number words the program
// keeps, the twelve-digit serial text and the search dialog's result line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qm52::bus {

// The sensor types the program tells apart; SensorNone for no sensor or another device.
enum SensorTypeCode : std::uint8_t {
    SensorDS1820 = 1,
    SensorDS18S20 = 2,
    SensorDS18B20 = 3,
    SensorNone = 255,
};

// ROM code in the order Read ROM delivers it: family, six serial bytes (LSB first), CRC.
using RomCode = std::array<std::uint8_t, 8>;

struct SensorIdentity {
    std::uint8_t Family = 0;
    std::uint8_t SensorType = SensorNone;  // a SensorTypeCode
    std::uint32_t SerialHigh = 0;
    std::uint32_t SerialLow = 0;
    std::string SerialNumber;  // SerialNumberText of the ROM code
    std::string ResultText;    // "Found: DS18B20", ..., "Found unknown device!"
};

SensorIdentity IdentifySensor(const RomCode& rom);

// The serial number alone, ROM bytes 6 to 1: twelve upper-case hex digits, as the search
// dialog and the probe show it.
std::string SerialNumberText(const RomCode& rom);

// The whole ROM code as the program keeps it, SerialHigh then SerialLow: sixteen upper-case
// hex digits, as the colours dialog and the feeds show it.
std::string RomCodeText(std::uint32_t serialHigh, std::uint32_t serialLow);

// The one written form of a sensor's identity, wherever the program shows, stores or
// publishes it: family, the six serial bytes most significant first, CRC; sixteen upper-case
// hex digits, e.g. 280008014C3BA2F7 (what RomCodeText gives for the same sensor).
std::string SensorIdText(const RomCode& rom);

// "DS1820", "DS18S20", "DS18B20" or "unknown".
const char* SensorTypeName(std::uint8_t sensorType);

}  // namespace qm52::bus
