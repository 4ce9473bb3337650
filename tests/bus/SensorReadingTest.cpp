// One reading as the sampling thread takes it, end to end on owsim: bus, CRC and decoding.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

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

// The scratchpad a DS18B20 holds at power-up, before any Convert T: 85 degrees.
constexpr const char* PowerOnScratchpad = "scratch 50054B467FFF0C10";

struct ConvertCase {
    const char* name;
    std::vector<std::string> simArgs;
    const char* command;  // an owsim command before the reading, or nullptr
    Temp expected;
    long scratchpadReads;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class ConvertT : public test::BusOnOwSim, public testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertT, OnlyACompleteConversionMakesAReading) {
    const ConvertCase& c = GetParam();
    StartSim(c.simArgs);
    if (c.command != nullptr) Sim().Command(c.command);
    SensorType = SensorDS18B20;
    EXPECT_EQ(ReadSensorTemperature(0), c.expected);
    EXPECT_EQ(Counter("reads"), c.scratchpadReads);
}

// Convert T leaves a raw scratchpad alone, so a complete conversion reads the 85 it holds;
// with one echo of Skip ROM or Convert T missing the reading fails before the scratchpad.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertT,
    testing::Values(
        ConvertCase{"power-on value, conversion complete", {}, PowerOnScratchpad, 85.0L, 1},
        ConvertCase{"power-on value, an echo of the conversion lost",
                    {"--fault", "lostecho 6"},
                    PowerOnScratchpad,
                    InvalidTemp,
                    0},
        ConvertCase{"a genuine 85", {"--temp", "85"}, nullptr, 85.0L, 1}));

TEST_F(ReadingOnSim, WaitsForTheConversion) {
    StartSim({"--temp", "21.5"});
    SensorType = SensorDS18B20;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadSensorTemperature(), 21.5L);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(ConversionTimeMs));
}

// With the sensor's own conversion time, a reading that does not wait for the conversion gets
// the previous one's value; the described wait gets the new one.
TEST_F(ReadingOnSim, OnlyTheConversionWaitGetsTheNewValue) {
    StartSim({"--temp", "20"});
    SensorType = SensorDS18B20;
    ASSERT_EQ(ReadSensorTemperature(0), 20.0L);  // untimed: converted at once
    Sim().Command("timing sensor on");
    Sim().Command("temp 30");
    EXPECT_EQ(ReadSensorTemperature(0), 20.0L);
    EXPECT_EQ(ReadSensorTemperature(ConversionTimeMs), 30.0L);
}

}  // namespace
}  // namespace qm52::measure
