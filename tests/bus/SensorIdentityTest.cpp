// SPDX-License-Identifier: GPL-3.0-or-later
// Identification of the sensor from its ROM code: type, serial words, serial text.
#include <gtest/gtest.h>

#include <ostream>

#include "bus/SensorIdentity.h"
#include "measure/MeasureTypes.h"

namespace qm52::bus {
namespace {

// ROM codes with their CRC bytes.
struct IdentityCase {
    RomCode rom;
    std::uint8_t type;
    const char* typeName;
    const char* result;
    const char* serial;
    std::uint32_t high, low;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.serial << ' ' << c.typeName; }

class Identify : public testing::TestWithParam<IdentityCase> {};

TEST_P(Identify, TypeSerialAndResultText) {
    const IdentityCase& c = GetParam();
    const SensorIdentity id = IdentifySensor(c.rom);
    EXPECT_EQ(id.Family, c.rom[0]);
    EXPECT_EQ(id.SensorType, c.type);
    EXPECT_STREQ(SensorTypeName(id.SensorType), c.typeName);
    EXPECT_EQ(id.ResultText, c.result);
    EXPECT_EQ(id.SerialNumber, c.serial);
    EXPECT_EQ(id.SerialHigh, c.high);
    EXPECT_EQ(id.SerialLow, c.low);
}

INSTANTIATE_TEST_SUITE_P(
    Roms, Identify,
    testing::Values(
        // Serial bytes 6:5 = 0x0008: a DS18S20.
        IdentityCase{{0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0x12},
                     measure::SensorDS18S20,
                     "DS18S20",
                     "Found: DS18S20",
                     "0008014C3BA2",
                     0x10000801,
                     0x4C3BA212},
        // 0x0007 lies below: a DS1820.
        IdentityCase{{0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x07, 0x00, 0x0A},
                     measure::SensorDS1820,
                     "DS1820",
                     "Found: DS1820",
                     "0007014C3BA2",
                     0x10000701,
                     0x4C3BA20A},
        // Byte 6 counts as the high byte: 0x0100 is a DS18S20 although byte 5 is 0.
        IdentityCase{{0x10, 0x01, 0x02, 0x03, 0x04, 0x00, 0x01, 0x07},
                     measure::SensorDS18S20,
                     "DS18S20",
                     "Found: DS18S20",
                     "010004030201",
                     0x10010004,
                     0x03020107},
        // The family alone makes a DS18B20, whatever bytes 5 and 6 hold.
        IdentityCase{{0x28, 0xFF, 0x64, 0x1E, 0x0F, 0x00, 0x00, 0x34},
                     measure::SensorDS18B20,
                     "DS18B20",
                     "Found: DS18B20",
                     "00000F1E64FF",
                     0x2800000F,
                     0x1E64FF34},
        // A bus held low reads all zeros, whose CRC checks.
        IdentityCase{{0, 0, 0, 0, 0, 0, 0, 0},
                     measure::SensorNone,
                     "unknown",
                     "Found unknown device!",
                     "000000000000",
                     0,
                     0},
        IdentityCase{{0x22, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x1E},
                     measure::SensorNone,
                     "unknown",
                     "Found unknown device!",
                     "3456789ABCDE",
                     0x22345678,
                     0x9ABCDE1E}));

TEST(RomCodeText, IsSixteenUpperCaseHexDigitsHighWordFirst) {
    EXPECT_EQ(RomCodeText(0x28, 0xA5), "00000028000000A5");
    EXPECT_EQ(RomCodeText(0, 0), "0000000000000000");
    EXPECT_EQ(RomCodeText(0x28FF1234, 0xdeadbeef), "28FF1234DEADBEEF");
    EXPECT_EQ(RomCodeText(0xFFFFFFFF, 0x1), "FFFFFFFF00000001");
}

// The one written form of a sensor: family, serial most significant byte first, CRC; the same
// text the window and the feeds already build from the serial words.
TEST(SensorIdText, IsFamilySerialFromTheTopAndCrc) {
    const RomCode roms[] = {
        {0x28, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0xF7},
        {0x10, 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x01},
        {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00},
    };
    EXPECT_EQ(SensorIdText(roms[0]), "280008014C3BA2F7");
    EXPECT_EQ(SensorIdText(roms[1]), "10AABBCCDDEEFF01");
    EXPECT_EQ(SensorIdText(roms[2]), "0180000000000000");
    for (const RomCode& rom : roms) {
        const SensorIdentity id = IdentifySensor(rom);
        EXPECT_EQ(SensorIdText(rom), RomCodeText(id.SerialHigh, id.SerialLow));
    }
}

TEST(SerialNumberText, IsTwelveDigitsOfRomBytesSixToOne) {
    EXPECT_EQ(SerialNumberText({0x28, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0x34}), "0008014C3BA2");
    EXPECT_EQ(SerialNumberText({0x10, 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x00}), "AABBCCDDEEFF");
}

}  // namespace
}  // namespace qm52::bus
