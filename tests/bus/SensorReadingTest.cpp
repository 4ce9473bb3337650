// One reading as the sampling thread takes it, end to end on owsim: bus, CRC and decoding.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "measure/ProgramState.h"
#include "measure/SensorReading.h"
#include "tests/bus/BusFixture.h"

namespace qm52::measure {
namespace {

struct ReadingCase {
    const char* simType;
    const char* simTemp;
    std::uint8_t sensorType;
    Temp expected;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.simType << ' ' << c.simTemp; }

class SensorReading : public test::BusOnOwSim, public testing::WithParamInterface<ReadingCase> {};

TEST_P(SensorReading, DecodesBySensorType) {
    const ReadingCase& c = GetParam();
    StartSim({"--type", c.simType, "--temp", c.simTemp});
    SensorType = c.sensorType;
    const Temp t = ReadSensorTemperature(0);
    EXPECT_NEAR(static_cast<double>(t), static_cast<double>(c.expected), 1e-9);
    EXPECT_EQ(Counter("convert"), 1);
    EXPECT_EQ(Counter("reads"), 1);
}

INSTANTIATE_TEST_SUITE_P(Sensors, SensorReading,
                         testing::Values(ReadingCase{"ds18b20", "25.0625", SensorDS18B20, 25.0625L},
                                         ReadingCase{"ds18b20", "-10.125", SensorDS18B20, -10.125L},
                                         ReadingCase{"ds18b20", "-55", SensorDS18B20, -55.0L},
                                         // The DS18S20 reading is rounded to tenths, half to even.
                                         ReadingCase{"ds18s20", "25.0625", SensorDS18S20, 25.1L},
                                         ReadingCase{"ds18s20", "-0.5", SensorDS18S20, -0.5L},
                                         ReadingCase{"ds18s20", "0.25", SensorDS18S20, 0.2L},
                                         ReadingCase{"ds1820", "-25", SensorDS1820, -25.0L}));

class ReadingOnSim : public test::BusOnOwSim {};

TEST_F(ReadingOnSim, NoPresenceConvertsNothing) {
    StartSim({"--fault", "empty"});
    SensorType = SensorDS18B20;
    EXPECT_EQ(ReadSensorTemperature(0), InvalidTemp);
    EXPECT_EQ(Counter("resets"), 1);
}

TEST_F(ReadingOnSim, CrcErrorIsInvalid) {
    StartSim({"--fault", "crc 1"});
    SensorType = SensorDS18B20;
    EXPECT_EQ(ReadSensorTemperature(0), InvalidTemp);
    EXPECT_EQ(Counter("reads"), 1);
}

TEST_F(ReadingOnSim, ZeroCountPerDegreeIsInvalidNotADivision) {
    StartSim({"--type", "ds18s20"});
    // 25 degrees with COUNT_REMAIN 12 and COUNT_PER_C 0, and a correct CRC.
    Sim().Command("scratch 32004B46FFFF0C00");
    SensorType = SensorDS18S20;
    EXPECT_EQ(ReadSensorTemperature(0), InvalidTemp);
}

TEST_F(ReadingOnSim, WaitsForTheConversion) {
    StartSim({"--temp", "21.5"});
    SensorType = SensorDS18B20;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadSensorTemperature(), 21.5L);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(ConversionTimeMs));
}

}  // namespace
}  // namespace qm52::measure
