// SPDX-License-Identifier: GPL-3.0-or-later
// The bus on a modelled USB serial converter: owsim with the UART's line timing and a 16 ms
// latency timer, which hands the echoes over only when the timer runs out. Search, reading
// and the failures each keep their result and stay within their echo budgets.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bus/OneWire.h"
#include "bus/SensorCommands.h"
#include "bus/SensorIdentity.h"
#include "bus/SensorSearch.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorReading.h"
#include "tests/bus/BusFixture.h"

namespace qm52::bus {
namespace {

using Clock = std::chrono::steady_clock;
using measure::InvalidTemp;
using measure::Temp;
using std::chrono::milliseconds;

const std::vector<std::string> Converter{"--line-timing", "--latency", "16"};

// The echo budgets: 50 ms for a reset and per byte of a burst.
constexpr milliseconds ReadRomBudget{50 + 9 * 50};
constexpr milliseconds ReadingBudget{50 + 2 * 50 + 50 + 11 * 50};
constexpr milliseconds ResetBudget{50};
// What a loaded machine may add to the budgets: the waits themselves sleep in the kernel.
constexpr milliseconds Slack{150};

struct ConverterCase {
    const char* name;
    std::vector<std::string> simArgs;
    ReadFailure romFailure;  // what Read ROM found wrong
    Temp reading;
};

void PrintTo(const ConverterCase& c, std::ostream* os) { *os << c.name; }

class BusOnConverter : public test::BusOnOwSim {
  protected:
    void StartConverter(std::vector<std::string> args) {
        args.insert(args.end(), Converter.begin(), Converter.end());
        StartSim(args);
    }
};

class OnConverter : public BusOnConverter, public testing::WithParamInterface<ConverterCase> {};

// The search's Read ROM, then the identified sensor's readings, as the program runs them. The
// first reading of a run checks the ROM and reads twice; the one after it is timed.
TEST_P(OnConverter, SearchAndReadingKeepTheirResultsWithinTheirBudgets) {
    const ConverterCase& c = GetParam();
    StartConverter(c.simArgs);

    auto start = Clock::now();
    RomCode rom{};
    EXPECT_EQ(ReadRom(rom), c.romFailure);
    EXPECT_LT(Clock::now() - start, ReadRomBudget + Slack);
    const bool found = c.romFailure == ReadFailure::None;
    measure::SensorReader reader(rom);
    if (found) {
        ASSERT_EQ(reader.Read(0).Value, c.reading);
    }

    start = Clock::now();
    const measure::Reading reading = reader.Read(0);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(reading.Value, c.reading);
    EXPECT_LT(elapsed, ReadingBudget + Slack);
    EXPECT_FALSE(PortLost());
}

INSTANTIATE_TEST_SUITE_P(
    LineTimingAndLatency16, OnConverter,
    testing::Values(
        ConverterCase{
            "DS18B20", {"--type", "ds18b20", "--temp", "25.0625"}, ReadFailure::None, 25.0625L},
        ConverterCase{"DS18B20 below zero",
                      {"--type", "ds18b20", "--temp", "-10.125"},
                      ReadFailure::None,
                      -10.125L},
        ConverterCase{
            "DS18S20", {"--type", "ds18s20", "--temp", "25.0625"}, ReadFailure::None, 25.1L},
        ConverterCase{"DS1820", {"--type", "ds1820", "--temp", "-25"}, ReadFailure::None, -25.0L},
        ConverterCase{"empty bus", {"--fault", "empty"}, ReadFailure::NoPresence, InvalidTemp},
        ConverterCase{"no adapter", {"--fault", "noecho"}, ReadFailure::NoEcho, InvalidTemp},
        ConverterCase{"line held low", {"--fault", "heldlow"}, ReadFailure::BusShort, InvalidTemp},
        ConverterCase{
            "lost echoes", {"--fault", "lostecho 4"}, ReadFailure::LostEcho, InvalidTemp}));

TEST_F(BusOnConverter, MissingAdapterWaitsOutTheResetBudget) {
    StartConverter({"--fault", "noecho"});
    const auto start = Clock::now();
    EXPECT_FALSE(OWReset());
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, ResetBudget);
    EXPECT_LT(elapsed, ResetBudget + Slack);
}

// Echoes a converter hands over after their exchange gave up on them wait in the line's queue;
// the next exchange must not take them for its own.
TEST_F(BusOnConverter, EchoesLaterThanTheirBudgetDoNotReachTheNextExchange) {
    StartConverter({});
    Sim().Command("latency 120");
    std::uint8_t zero = 0x00;
    EXPECT_FALSE(OWWriteBytes({&zero, 1})) << "eight 00 echoes, each past the 50 ms budget";
    std::this_thread::sleep_for(milliseconds(250));  // they have come meanwhile
    Sim().Command("latency 0");
    EXPECT_EQ(OWReadByte(), 0xFF) << "no device sends: the read slots come back as sent";
    EXPECT_TRUE(OWReset());
}

TEST_F(BusOnConverter, LostEchoInAReadByteGivesFFAndAFailedCrc) {
    StartConverter({});
    Sim().Command("fault lostecho 6");
    Scratchpad pad{};
    EXPECT_FALSE(ReadScratchpad(pad));
    Scratchpad lost;
    lost.fill(0xFF);
    EXPECT_EQ(pad, lost);
    EXPECT_EQ(Counter("reads"), 1) << "the command reached the sensor; only echoes were lost";
}

}  // namespace
}  // namespace qm52::bus
