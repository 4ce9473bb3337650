// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SensorIdentity.h"

#include <cstdio>

namespace qm52::bus {

namespace {

// Derives a sensor's type, serial words and texts from its eight ROM bytes, with no bus access and
// no stored state. IdentifySensor goes by the family byte, and by the serial number where two
// types share a family. It does not check the CRC, so callers pass a ROM that has already been
// checked.
constexpr std::uint8_t FamilyDS18S20 = 0x10;  // shared by the DS1820 and the DS18S20
constexpr std::uint8_t FamilyDS18B20 = 0x28;
// Serial bytes 6:5 of a DS18S20 start at this value; a DS1820's lie below it.
constexpr unsigned DS18S20SerialTop = 0x0008;

}  // namespace

SensorIdentity IdentifySensor(const RomCode& rom) {
    SensorIdentity id;
    id.Family = rom[0];
    switch (rom[0]) {
        case FamilyDS18S20: {
            // Bytes 6 and 5 of 0x00 and 0x08 give 0x0008, a DS18S20; 0x00 and 0x07 give 0x0007, a
            // DS1820.
            const unsigned serialTop = (unsigned{rom[6]} << 8) | rom[5];
            if (serialTop >= DS18S20SerialTop) {
                id.SensorType = SensorDS18S20;
                id.ResultText = "Found: DS18S20";
            } else {
                id.SensorType = SensorDS1820;
                id.ResultText = "Found: DS1820";
            }
            break;
        }
        case FamilyDS18B20:
            id.SensorType = SensorDS18B20;
            id.ResultText = "Found: DS18B20";
            break;
        default:
            id.SensorType = SensorNone;
            id.ResultText = "Found unknown device!";
            break;
    }
    // Widened before shifting, as a byte of 0x80 or more shifted by 24 would overflow a signed
    // int. ROM 28 A2 3B 4C 01 08 00 F7 gives 0x28000801 here and 0x4C3BA2F7 below.
    id.SerialHigh = (std::uint32_t{rom[0]} << 24) | (std::uint32_t{rom[6]} << 16) |
                    (std::uint32_t{rom[5]} << 8) | rom[4];
    id.SerialLow = (std::uint32_t{rom[3]} << 24) | (std::uint32_t{rom[2]} << 16) |
                   (std::uint32_t{rom[1]} << 8) | rom[7];
    id.SerialNumber = SerialNumberText(rom);
    return id;
}

std::string SerialNumberText(const RomCode& rom) {
    // Twelve digits and the terminating null.
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", rom[6], rom[5], rom[4], rom[3],
                  rom[2], rom[1]);
    return text;
}

std::string RomCodeText(std::uint32_t serialHigh, std::uint32_t serialLow) {
    char text[17];
    // Zero padding keeps each word at eight digits, so the boundary between the two stays fixed.
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(serialHigh),
                  static_cast<unsigned>(serialLow));
    return text;
}

std::string SensorIdText(const RomCode& rom) {
    char text[17];
    std::snprintf(text, sizeof text, "%02X%s%02X", rom[0], SerialNumberText(rom).c_str(), rom[7]);
    return text;
}

const char* SensorTypeName(std::uint8_t sensorType) {
    switch (sensorType) {
        case SensorDS1820:
            return "DS1820";
        case SensorDS18S20:
            return "DS18S20";
        case SensorDS18B20:
            return "DS18B20";
        default:
            return "unknown";
    }
}

}  // namespace qm52::bus
