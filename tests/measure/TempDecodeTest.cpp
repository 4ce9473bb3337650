// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding of the scratchpad's temperature bytes against the data sheets' tables.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "measure/TempDecode.h"

namespace qm52::measure {
namespace {

struct DS18B20Case {
    std::uint16_t raw;
    Temp celsius;
};

void PrintTo(const DS18B20Case& c, std::ostream* os) { *os << std::hex << "raw 0x" << c.raw; }

class DS18B20Decode : public testing::TestWithParam<DS18B20Case> {};

TEST_P(DS18B20Decode, SixteenthsOfADegree) {
    const DS18B20Case& c = GetParam();
    const auto lsb = static_cast<std::uint8_t>(c.raw & 0xFF);
    const auto msb = static_cast<std::uint8_t>(c.raw >> 8);
    // COUNT_REMAIN and COUNT_PER_C carry nothing for this family, even 0.
    EXPECT_EQ(DecodeTemperature(SensorDS18B20, lsb, msb, 0, 0), c.celsius);
    // An unknown device is read the same way.
    EXPECT_EQ(DecodeTemperature(SensorNone, lsb, msb, 0x0C, 0x10), c.celsius);
}

INSTANTIATE_TEST_SUITE_P(
    DataSheet, DS18B20Decode,
    testing::Values(DS18B20Case{0x07D0, 125.0L}, DS18B20Case{0x0550, 85.0L},
                    DS18B20Case{0x0191, 25.0625L}, DS18B20Case{0x00A2, 10.125L},
                    DS18B20Case{0x0008, 0.5L}, DS18B20Case{0x0000, 0.0L},
                    DS18B20Case{0xFFF8, -0.5L}, DS18B20Case{0xFF5E, -10.125L},
                    DS18B20Case{0xFE6F, -25.0625L}, DS18B20Case{0xFC90, -55.0L},
                    // The sign is MSB > 7 applied to the whole 16-bit value.
                    DS18B20Case{0x0800, -3968.0L}, DS18B20Case{0x07FF, 127.9375L}));

struct DS18S20Case {
    std::uint8_t lsb, msb, countRemain, countPerC;
    Temp celsius;
};

void PrintTo(const DS18S20Case& c, std::ostream* os) {
    *os << std::hex << "lsb 0x" << int{c.lsb} << " msb 0x" << int{c.msb} << std::dec << " cr "
        << int{c.countRemain} << " cpc " << int{c.countPerC};
}

class DS18S20Decode : public testing::TestWithParam<DS18S20Case> {};

TEST_P(DS18S20Decode, ExtendedResolutionRoundedHalfToEven) {
    const DS18S20Case& c = GetParam();
    for (std::uint8_t type : {SensorDS1820, SensorDS18S20}) {
        SCOPED_TRACE(static_cast<int>(type));
        const Temp t = DecodeTemperature(type, c.lsb, c.msb, c.countRemain, c.countPerC);
        // The result is rounded to tenths, so compare the tenths exactly.
        EXPECT_EQ(std::llround(t * 10), std::llround(c.celsius * 10)) << static_cast<double>(t);
        EXPECT_NEAR(static_cast<double>(t), static_cast<double>(c.celsius), 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataSheet, DS18S20Decode,
    testing::Values(DS18S20Case{0x32, 0x00, 12, 16, 25.0L}, DS18S20Case{0x33, 0x00, 4, 16, 25.5L},
                    DS18S20Case{0xCE, 0xFF, 12, 16, -25.0L},
                    // R = -1 is -0.5 degrees: the whole part is -1, not 0.
                    DS18S20Case{0xFF, 0xFF, 4, 16, -0.5L},
                    // 0.25 rounds to the even tenth.
                    DS18S20Case{0x00, 0x00, 8, 16, 0.2L}, DS18S20Case{0xAA, 0x00, 12, 16, 85.0L},
                    DS18S20Case{0x92, 0xFF, 12, 16, -55.0L},
                    // Ties go to the even tenth in both directions: 0.75 up, 1.25 down.
                    DS18S20Case{0x00, 0x00, 0, 16, 0.8L}, DS18S20Case{0x02, 0x00, 8, 16, 1.2L},
                    DS18S20Case{0x00, 0x00, 11, 16, 0.1L}));

TEST(DS18S20Decode, ZeroCountPerDegreeIsAFailedReading) {
    EXPECT_EQ(DecodeTemperature(SensorDS18S20, 0x32, 0x00, 12, 0), InvalidTemp);
    EXPECT_EQ(DecodeTemperature(SensorDS1820, 0x00, 0x00, 0, 0), InvalidTemp);
}

}  // namespace
}  // namespace qm52::measure
