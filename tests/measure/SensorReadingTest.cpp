// SPDX-License-Identifier: GPL-3.0-or-later
// One sensor's readings as the sampling thread takes them, end to end on owsim: Match ROM,
// CRC, decoding and the rules that keep a value the sensor did not measure out: a line held
// low, the power-on value, a value out of range, a jump, another sensor in place of the one
// found.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bus/SensorSearch.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorReading.h"
#include "tests/bus/BusFixture.h"

namespace qm52::measure {
namespace {

using bus::ReadFailure;

class ReadingOnSim : public test::BusOnOwSim {
  protected:
    // owsim with args, and a reader of the sensor the search finds there.
    SensorReader& StartReader(std::vector<std::string> args = {}) {
        StartSim(std::move(args));
        const bus::SearchResult search = bus::FindSensor([](std::uint32_t) {});
        EXPECT_TRUE(search.Found);
        m_reader.emplace(SensorRom(search.Identity));
        return *m_reader;
    }
    long Reads() { return Counter("reads"); }

    std::optional<SensorReader> m_reader;
};

struct ReadingCase {
    const char* simType;
    const char* simTemp;
    Temp expected;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.simType << ' ' << c.simTemp; }

class SensorReading : public ReadingOnSim, public testing::WithParamInterface<ReadingCase> {};

TEST_P(SensorReading, DecodesBySensorType) {
    const ReadingCase& c = GetParam();
    SensorReader& reader = StartReader({"--type", c.simType, "--temp", c.simTemp});
    const Reading first = reader.Read(0);
    ASSERT_TRUE(first.Valid()) << bus::ReadFailureText(first.Failure);
    EXPECT_NEAR(static_cast<double>(first.Value), static_cast<double>(c.expected), 1e-9);
    // The first reading of a run reads the conversion twice; the next one in a row reads
    // once. The sensor is addressed by its ROM, never read again after the search.
    EXPECT_EQ(Counter("convert"), 1);
    EXPECT_EQ(Reads(), 2);
    EXPECT_EQ(reader.Read(0).Value, first.Value);
    EXPECT_EQ(Reads(), 3);
    EXPECT_EQ(Counter("romreads"), 1);  // the search's
    EXPECT_EQ(reader.SensorType(), bus::IdentifySensor(reader.Rom()).SensorType);
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, SensorReading,
    testing::Values(ReadingCase{"ds18b20", "25.0625", 25.0625L},
                    ReadingCase{"ds18b20", "-10.125", -10.125L},
                    ReadingCase{"ds18b20", "-55", -55.0L}, ReadingCase{"ds18b20", "125", 125.0L},
                    // The DS18S20 reading is rounded to tenths, half to even.
                    ReadingCase{"ds18s20", "25.0625", 25.1L}, ReadingCase{"ds18s20", "-0.5", -0.5L},
                    ReadingCase{"ds18s20", "0.25", 0.2L}, ReadingCase{"ds1820", "-25", -25.0L}));

// What the scratchpad holds after the conversion, and what the reading makes of it.
struct ScratchpadCase {
    const char* name;
    const char* type;
    const char* scratch;  // owsim's raw scratchpad, CRC computed
    Temp value;
    ReadFailure failure;
};

void PrintTo(const ScratchpadCase& c, std::ostream* os) { *os << c.name; }

class Scratchpads : public ReadingOnSim, public testing::WithParamInterface<ScratchpadCase> {};

TEST_P(Scratchpads, OnlyAConvertedValueInRangeIsAReading) {
    const ScratchpadCase& c = GetParam();
    SensorReader& reader = StartReader({"--type", c.type});
    Sim().Command(std::string("scratch ") + c.scratch);
    const Reading reading = reader.Read(0);
    EXPECT_EQ(reading.Failure, c.failure) << bus::ReadFailureText(reading.Failure);
    EXPECT_EQ(reading.Value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Scratchpads,
    testing::Values(
        ScratchpadCase{"DS18B20 power-on", "ds18b20", "50054B467FFF0C10", InvalidTemp,
                       ReadFailure::PowerOnValue},
        ScratchpadCase{"DS18B20 real 85", "ds18b20", "50054B467FFF1010", 85.0L, ReadFailure::None},
        ScratchpadCase{"DS18B20 84.9375", "ds18b20", "4F054B467FFF0110", 84.9375L,
                       ReadFailure::None},
        ScratchpadCase{"all zero", "ds18b20", "0000000000000000", InvalidTemp,
                       ReadFailure::BusShort},
        ScratchpadCase{"DS18B20 above 125", "ds18b20", "E0074B467FFF1010", InvalidTemp,
                       ReadFailure::OutOfRange},
        ScratchpadCase{"DS18B20 -1000", "ds18b20", "80C14B467FFF1010", InvalidTemp,
                       ReadFailure::OutOfRange},
        ScratchpadCase{"DS18S20 -3056.9", "ds18s20", "1EE84B46FFFF0A10", InvalidTemp,
                       ReadFailure::OutOfRange},
        ScratchpadCase{"DS18S20 power-on at the start", "ds18s20", "AA004B46FFFF0C10", InvalidTemp,
                       ReadFailure::PowerOnValue},
        ScratchpadCase{"DS18S20 85.0625", "ds18s20", "AA004B46FFFF0B10", 85.1L, ReadFailure::None},
        ScratchpadCase{"DS18S20 count per degree 0", "ds18s20", "32004B46FFFF0C00", InvalidTemp,
                       ReadFailure::ZeroCount}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

struct FaultCase {
    const char* fault;
    ReadFailure failure;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.fault; }

class BusFaults : public ReadingOnSim, public testing::WithParamInterface<FaultCase> {};

TEST_P(BusFaults, FailWithTheirKind) {
    SensorReader& reader = StartReader();
    Sim().Command(std::string("fault ") + GetParam().fault);
    const long convertsBefore = Counter("convert");
    const Reading reading = reader.Read(0);
    EXPECT_EQ(reading.Failure, GetParam().failure) << bus::ReadFailureText(reading.Failure);
    EXPECT_EQ(reading.Value, InvalidTemp);
    if (GetParam().failure == ReadFailure::BusShort ||
        GetParam().failure == ReadFailure::NoPresence) {
        EXPECT_EQ(Counter("convert"), convertsBefore) << "nothing goes out after the reset";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BusFaults,
                         testing::Values(FaultCase{"heldlow", ReadFailure::BusShort},
                                         FaultCase{"empty", ReadFailure::NoPresence},
                                         FaultCase{"noecho", ReadFailure::NoEcho},
                                         FaultCase{"crc 1", ReadFailure::Crc},
                                         // An echo of Convert T lost: the scratchpad is not read.
                                         FaultCase{"lostecho 6", ReadFailure::LostEcho},
                                         FaultCase{"brownout 1", ReadFailure::PowerOnValue}));

TEST_F(ReadingOnSim, TheLineGoneIsALostLine) {
    SensorReader& reader = StartReader();
    StopSim();
    EXPECT_EQ(reader.Read(0).Failure, ReadFailure::LineLost);
}

// A DS18B20 whose conversions are lost to brown-outs holds its power-on 85 every time; a
// real 85 reads. A lost conversion between good ones is one failed reading.
TEST_F(ReadingOnSim, BrownOutsAreFailedReadingsAndAReal85Reads) {
    SensorReader& reader = StartReader({"--temp", "85"});
    EXPECT_EQ(reader.Read(0).Value, 85.0L);
    Sim().Command("fault brownout 2");
    std::vector<Temp> values;
    for (int i = 0; i < 4; ++i) values.push_back(reader.Read(0).Value);
    EXPECT_EQ(values, (std::vector<Temp>{85.0L, InvalidTemp, 85.0L, InvalidTemp}));
    EXPECT_EQ(Counter("brownouts"), 2);
}

// A DS18S20 or DS1820 cannot tell its power-on 85.0 from a conversion to 85.0: that value
// counts only right after a valid reading within a degree that was not itself such an 85.0.
// Each step: owsim commands, then what the next reading must give (a value, or the failure).
struct PowerUpStep {
    std::vector<std::string> commands;
    Temp value;
    ReadFailure failure = ReadFailure::None;
};

struct PowerUpCase {
    const char* name;
    const char* type;
    std::vector<PowerUpStep> steps;
};

void PrintTo(const PowerUpCase& c, std::ostream* os) { *os << c.name; }

class PowerUpValues : public ReadingOnSim, public testing::WithParamInterface<PowerUpCase> {};

TEST_P(PowerUpValues, An85WithPowerUpBytesNeverFeedsItself) {
    const PowerUpCase& c = GetParam();
    SensorReader& reader = StartReader({"--type", c.type, "--temp", "84.5"});
    ASSERT_EQ(reader.Read(0).Value, 84.5L);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        for (const std::string& command : c.steps[i].commands) Sim().Command(command);
        const Reading reading = reader.Read(0);
        EXPECT_EQ(reading.Failure, c.steps[i].failure) << bus::ReadFailureText(reading.Failure);
        EXPECT_EQ(reading.Value, c.steps[i].value);
    }
}

constexpr Temp Invalid = InvalidTemp;
constexpr ReadFailure PowerOn = ReadFailure::PowerOnValue;

INSTANTIATE_TEST_SUITE_P(
    Sequences, PowerUpValues,
    testing::Values(
        // A sensor that resets at every conversion from 84.5: one 85.0 passes right after the
        // true reading (a move to 85.0 looks the same), never a second; then 10 degrees reads.
        PowerUpCase{"ResettingFrom84_5",
                    "ds18s20",
                    {{{"fault brownout 1"}, 85.0L},
                     {{}, Invalid, PowerOn},
                     {{}, Invalid, PowerOn},
                     {{}, Invalid, PowerOn},
                     {{"fault none", "temp 10"}, 10.0L}}},
        // After a failed reading the power-on bytes never count, however close the last value.
        PowerUpCase{"CrcFaultThenBrownOut",
                    "ds18s20",
                    {{{"fault crc 1"}, Invalid, ReadFailure::Crc},
                     {{"fault brownout 1"}, Invalid, PowerOn},
                     {{"fault none"}, 84.5L}}},
        PowerUpCase{
            "DS1820ResettingFrom84_5",
            "ds1820",
            {{{"fault brownout 1"}, 85.0L}, {{}, Invalid, PowerOn}, {{"fault none"}, 84.5L}}},
        // A true 85.0 reads once from close by, then fails until the temperature moves.
        PowerUpCase{"True85",
                    "ds18s20",
                    {{{"temp 85"}, 85.0L},
                     {{}, Invalid, PowerOn},
                     {{"temp 85.5"}, 85.5L},
                     {{"temp 85"}, 85.0L}}},
        // From further than a degree (a jump to the power-on value) it never counts.
        PowerUpCase{"FromFar",
                    "ds18s20",
                    {{{"temp 21.5"}, 21.5L},
                     {{"fault brownout 1"}, Invalid, PowerOn},
                     {{"fault none"}, 21.5L}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingOnSim, DS18S20PowerUpValueAtTheStartFails) {
    SensorReader& reader = StartReader({"--type", "ds18s20", "--temp", "85"});
    EXPECT_EQ(reader.Read(0).Failure, ReadFailure::PowerOnValue);
}

// A jump of more than a few degrees reads the same conversion again; a small change reads
// once.
TEST_F(ReadingOnSim, AJumpIsReadTwice) {
    SensorReader& reader = StartReader({"--temp", "20"});
    ASSERT_EQ(reader.Read(0).Value, 20.0L);
    Sim().Command("temp 24");
    long reads = Reads();
    EXPECT_EQ(reader.Read(0).Value, 24.0L);
    EXPECT_EQ(Reads() - reads, 1);
    Sim().Command("temp 40");
    reads = Reads();
    EXPECT_EQ(reader.Read(0).Value, 40.0L);
    EXPECT_EQ(Reads() - reads, 2);
}

// Another sensor put in place of the one found never answers to its ROM, whichever of the
// eight bytes differ: the reading fails as a sensor that is not there, never decodes another
// sensor's scratchpad by the old type. The old one back, it reads again.
struct SwapCase {
    const char* name;
    std::vector<std::string> commands;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class Swaps : public ReadingOnSim, public testing::WithParamInterface<SwapCase> {};

TEST_P(Swaps, AnotherSensorNeverAnswersAsTheOne) {
    SensorReader& reader = StartReader({"--type", "ds18s20", "--temp", "24"});
    ASSERT_EQ(reader.Read(0).Value, 24.0L);
    const bus::RomCode found = reader.Rom();
    for (const std::string& command : GetParam().commands) Sim().Command(command);
    for (int i = 0; i <= SilentRetries; ++i) {
        const Reading reading = reader.Read(0);
        EXPECT_EQ(reading.Failure, ReadFailure::NoPresence)
            << bus::ReadFailureText(reading.Failure);
        EXPECT_EQ(reading.Value, InvalidTemp);
    }
    EXPECT_EQ(reader.Rom(), found);
    EXPECT_EQ(reader.SensorType(), SensorDS18S20);
}

// The DS18S20's default ROM in read order is 10 A2 3B 4C 01 08 00 and its CRC; each swap keeps
// every byte but the ones named (16 digits: the CRC as given, not recomputed).
INSTANTIATE_TEST_SUITE_P(
    Table, Swaps,
    testing::Values(SwapCase{"TypeAndTemperatureWhileIdle", {"type ds18b20", "temp 3"}},
                    SwapCase{"FamilyOnlyWithTheSameCrc", {"rom 28A23B4C01080012"}},
                    SwapCase{"SerialByte4OnlyWithTheSameCrc", {"rom 10A23B4C02080012"}},
                    SwapCase{"SerialByte6OnlyWithTheSameCrc", {"rom 10A23B4C01080112"}},
                    SwapCase{"LastSerialBitOnly", {"rom 10A23B4C010880"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingOnSim, WaitsForTheConversion) {
    SensorReader& reader = StartReader({"--temp", "21.5"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.Read().Value, 21.5L);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(ConversionTimeMs));
}

// With the sensor's own conversion time, a reading that does not wait for the conversion gets
// the previous one's value; the described wait gets the new one.
TEST_F(ReadingOnSim, OnlyTheConversionWaitGetsTheNewValue) {
    SensorReader& reader = StartReader({"--temp", "20"});
    ASSERT_EQ(reader.Read(0).Value, 20.0L);  // untimed: converted at once
    Sim().Command("timing sensor on");
    Sim().Command("temp 30");
    EXPECT_EQ(reader.Read(0).Value, 20.0L);
    EXPECT_EQ(reader.Read(ConversionTimeMs).Value, 30.0L);
}

}  // namespace
}  // namespace qm52::measure
