// SPDX-License-Identifier: GPL-3.0-or-later
// owsim's sensor with the data sheets' times: Convert T keeps it busy for the conversion time
// of its resolution and leaves the old temperature readable meanwhile; Copy Scratchpad needs
// its EEPROM write time free of bus activity. Times are judged by lower bounds only.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/OwSimProcess.h"
#include "tests/tools/PtyBusMaster.h"

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kResetByte = 0xF0;
constexpr std::uint8_t kSkipRom = 0xCC;
constexpr std::uint8_t kConvertT = 0x44;
constexpr std::uint8_t kReadScratchpad = 0xBE;
constexpr std::uint8_t kWriteScratchpad = 0x4E;
constexpr std::uint8_t kCopyScratchpad = 0x48;
constexpr int kScratchpadBytes = 9;
constexpr auto kConversionDeadline = 5s;  // a conversion that never ends fails the test
constexpr auto kPollPause = 2ms;

// Reset, Skip ROM and a function command, as one run of bytes.
std::vector<std::uint8_t> SkipRomCommand(std::uint8_t command) {
    std::vector<std::uint8_t> bytes{kResetByte};
    for (std::uint8_t byte : {kSkipRom, command}) {
        const auto slots = WriteSlots(byte);
        bytes.insert(bytes.end(), slots.begin(), slots.end());
    }
    return bytes;
}

std::vector<std::uint8_t> Echoes(const std::vector<Arrival>& arrivals) {
    std::vector<std::uint8_t> echoes;
    for (const Arrival& arrival : arrivals) {
        echoes.insert(echoes.end(), arrival.echoes.begin(), arrival.echoes.end());
    }
    return echoes;
}

// The temperature word of the scratchpad whose read ends `echoes`.
int TemperatureWord(const std::vector<std::uint8_t>& echoes) {
    const std::vector<std::uint8_t> slots(echoes.end() - 8 * kScratchpadBytes, echoes.end());
    const auto pad = BitsToBytes(slots);
    EXPECT_EQ(Crc8(pad.data(), pad.size()), 0);
    return pad[0] | pad[1] << 8;
}

std::vector<std::uint8_t> ReadScratchpadBytes() {
    auto bytes = SkipRomCommand(kReadScratchpad);
    const auto slots = ReadSlots(8 * kScratchpadBytes);
    bytes.insert(bytes.end(), slots.begin(), slots.end());
    return bytes;
}

struct ConversionCase {
    const char* type;
    const char* config;  // DS18B20 only
    Clock::duration time;
    int oldWord;  // 85 °C, the power-up value
    int newWord;  // 20.5 °C
};

TEST(OwSimSensorTimes, ConversionIsBusyForItsTimeAndLeavesTheOldValueUntilThen) {
    const ConversionCase cases[] = {
        {"ds18b20", "1F", 93750us, 0x0550, 0x0148},  {"ds18b20", "3F", 187500us, 0x0550, 0x0148},
        {"ds18b20", "5F", 375ms, 0x0550, 0x0148},    {"ds18b20", "7F", 750ms, 0x0550, 0x0148},
        {"ds18s20", nullptr, 750ms, 0x00AA, 0x0029},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.config ? c.config : ""));
        std::vector<std::string> args{"--sensor-timing", "--type", c.type, "--temp", "20.5"};
        if (c.config) args.insert(args.end(), {"--config", c.config});
        OwSimProcess sim(args);
        PtyBusMaster bus(sim.SlavePath());

        // One run of bytes, so that everything in it reaches owsim at one moment: Convert T,
        // read slots (busy: 0), then a Read Scratchpad (the old value).
        auto run = SkipRomCommand(kConvertT);
        const auto busy = ReadSlots(8);
        run.insert(run.end(), busy.begin(), busy.end());
        const auto read = ReadScratchpadBytes();
        run.insert(run.end(), read.begin(), read.end());
        const Clock::time_point started = Clock::now();
        const auto echoes = Echoes(bus.Burst(run));
        ASSERT_EQ(echoes.size(), run.size());
        const std::vector<std::uint8_t> busyEchoes(echoes.begin() + 17, echoes.begin() + 25);
        EXPECT_EQ(busyEchoes, std::vector<std::uint8_t>(8, 0xFE)) << "busy slots read 0";
        EXPECT_EQ(TemperatureWord(echoes), c.oldWord);

        int word = c.oldWord;
        while (word == c.oldWord && Clock::now() - started < kConversionDeadline) {
            std::this_thread::sleep_for(kPollPause);
            word = TemperatureWord(Echoes(bus.Burst(ReadScratchpadBytes())));
        }
        EXPECT_EQ(word, c.newWord);
        EXPECT_GE(Clock::now() - started, c.time) << "the new value came too early";
        EXPECT_EQ(sim.Stats()["convert"], "1");
    }
}

TEST(OwSimSensorTimes, ConversionEndsWithTheBusySignal) {
    OwSimProcess sim({"--sensor-timing", "--config", "1F"});
    PtyBusMaster bus(sim.SlavePath());
    const Clock::time_point started = Clock::now();
    bus.Burst(SkipRomCommand(kConvertT));
    std::optional<std::uint8_t> echo;
    while ((!echo || *echo == 0xFE) && Clock::now() - started < kConversionDeadline) {
        std::this_thread::sleep_for(kPollPause);
        echo = bus.Exchange(0xFF);
    }
    EXPECT_EQ(echo, std::optional<std::uint8_t>(0xFF)) << "a read slot reads 1 when done";
    EXPECT_GE(Clock::now() - started, 93750us);
}

struct CopyCase {
    const char* what;
    std::vector<std::uint8_t> after;  // sent in the same run as the Copy Scratchpad command
    Clock::duration wait;             // then, before the next reset
    const char* eeth;
    const char* failed;
};

TEST(OwSimSensorTimes, CopyNeedsTenMillisecondsWithoutBusActivity) {
    const CopyCase cases[] = {
        {"a reset during the write", {kResetByte}, 0ms, "4B", "1"},
        {"a read slot during the write", {0xFF}, 0ms, "4B", "1"},
        {"a write slot during the write", {0x00}, 0ms, "4B", "1"},
        {"the write time waited", {}, 20ms, "55", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwSimProcess sim({"--sensor-timing"});
        PtyBusMaster bus(sim.SlavePath());
        bus.SkipRomCommand(kWriteScratchpad);
        for (std::uint8_t byte : {0x55, 0x0A, 0x7F}) bus.WriteByte(byte);

        auto run = SkipRomCommand(kCopyScratchpad);
        run.insert(run.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(Echoes(bus.Burst(run)).size(), run.size());
        std::this_thread::sleep_for(c.wait);
        ASSERT_TRUE(bus.Presence());
        const auto stats = sim.Stats();
        EXPECT_EQ(stats.at("copies"), "1");
        EXPECT_EQ(stats.at("eeth"), c.eeth);
        EXPECT_EQ(stats.at("failedcopies"), c.failed);
        EXPECT_EQ(stats.at("th"), "55") << "the scratchpad keeps what was written";
    }
}

TEST(OwSimSensorTimes, TurningSensorTimesOffFinishesAConversionAtOnce) {
    OwSimProcess sim({"--temp", "20.5"});
    PtyBusMaster bus(sim.SlavePath());
    sim.Command("timing sensor on");
    bus.Burst(SkipRomCommand(kConvertT));
    EXPECT_EQ(bus.Exchange(0xFF), std::optional<std::uint8_t>(0xFE)) << "12 bits: 750 ms busy";
    sim.Command("timing sensor off");
    EXPECT_EQ(bus.Exchange(0xFF), std::optional<std::uint8_t>(0xFF));
    EXPECT_EQ(TemperatureWord(Echoes(bus.Burst(ReadScratchpadBytes()))), 0x0148);
}

}  // namespace
}  // namespace qm52::test
