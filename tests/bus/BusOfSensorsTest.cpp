// SPDX-License-Identifier: GPL-3.0-or-later
// A bus of several devices on owsim: the ROM search finds every one and lists none wrong,
// one Convert T reaches them all, Match ROM reads each sensor alone and asks its power supply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bus/CommandCodes.h"
#include "bus/Crc8.h"
#include "bus/SensorCommands.h"
#include "bus/SensorIdentity.h"
#include "bus/SensorSearch.h"
#include "tests/bus/BusFixture.h"

namespace qm52::bus {
namespace {

using namespace std::chrono_literals;

struct Device {
    std::string type;  // as owsim names it
    RomCode rom;
    double celsius = 0;  // a whole number of the type's steps, so the word read is exact
    bool parasite = false;
};

RomCode WithCrc(RomCode rom) {
    rom[7] = Crc8(std::span<const std::uint8_t>(rom.data(), 7));
    return rom;
}

// Serials from a fixed sequence, shaped as the type needs: a DS18S20 has 8 or more in its
// serial bytes 6:5, a DS1820 less.
RomCode MadeUpRom(const std::string& type, unsigned& seed) {
    RomCode rom{};
    rom[0] = type == "ds18b20" ? 0x28 : type == "other" ? 0x01 : 0x10;
    for (int i = 1; i <= 6; ++i) {
        seed = seed * 1103515245u + 12345u;
        rom[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    if (type == "ds18s20") rom[5] |= 0x08;
    if (type == "ds1820") {
        rom[5] &= 0x07;
        rom[6] = 0;
    }
    return WithCrc(rom);
}

std::vector<Device> MadeUpBus(const std::vector<std::string>& types, unsigned seed) {
    std::vector<Device> devices;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const bool b20 = types[i] == "ds18b20";
        // DS18B20: sixteenths across the range; DS18S20/DS1820: half degrees.
        const double celsius = b20 ? -50.5 + 9.3125 * static_cast<double>(i % 18) : 20.5 + i % 18;
        devices.push_back({types[i], MadeUpRom(types[i], seed), celsius, false});
    }
    return devices;
}

// The ROM in the order owsim's rom= takes it: read order, sixteen digits.
std::string ReadOrderHex(const RomCode& rom) {
    std::string text;
    for (std::uint8_t byte : rom) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

std::vector<std::string> SimArgs(const std::vector<Device>& devices) {
    std::vector<std::string> args;
    for (const Device& d : devices) {
        std::string spec = d.type + ",rom=" + ReadOrderHex(d.rom);
        if (d.type != "other") spec += ",temp=" + std::to_string(d.celsius);
        if (d.parasite) spec += ",parasite";
        args.insert(args.end(), {"--sensor", spec});
    }
    return args;
}

// The temperature word of a scratchpad, in the type's steps (1/16 or 1/2 degree).
int TemperatureSteps(const Scratchpad& pad) {
    return static_cast<std::int16_t>(pad[0] | (pad[1] << 8));
}

int ExpectedSteps(const Device& d) {
    return static_cast<int>(d.celsius * (d.type == "ds18b20" ? 16 : 2));
}

// The search takes the 0 branch first at every fork, so each ROM comes before the next at
// their first differing bit, counted from bit 0.
bool InSearchOrder(const RomCode& earlier, const RomCode& later) {
    for (int bit = 0; bit < 64; ++bit) {
        const int a = (earlier[bit / 8] >> (bit % 8)) & 1;
        const int b = (later[bit / 8] >> (bit % 8)) & 1;
        if (a != b) return a < b;
    }
    return false;
}

class BusOfSensors : public test::BusOnOwSim {
  protected:
    long DeviceCounter(const RomCode& rom, const std::string& name) {
        const std::string answer = Sim().Command("on " + SensorIdText(rom) + " stats");
        const auto at = answer.find(" " + name + "=");
        if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + answer);
        return std::stol(answer.substr(at + name.size() + 2));
    }
};

struct BusCase {
    const char* name;
    std::vector<Device> devices;
};

std::vector<BusCase> BusCases() {
    std::vector<BusCase> cases;
    cases.push_back({"one sensor", MadeUpBus({"ds18b20"}, 1)});
    cases.push_back({"two sensors", MadeUpBus({"ds18b20", "ds18b20"}, 2)});
    cases.push_back({"eight sensors", MadeUpBus(std::vector<std::string>(8, "ds18b20"), 3)});
    cases.push_back({"twenty sensors", MadeUpBus(std::vector<std::string>(20, "ds18b20"), 4)});
    BusCase mixed{"mixed types, a parasite and a non-sensor",
                  MadeUpBus({"ds18b20", "ds18s20", "ds1820", "other", "ds18b20", "ds18s20"}, 5)};
    mixed.devices[4].parasite = true;
    mixed.devices[2].parasite = true;
    cases.push_back(mixed);
    // Two ROMs alike up to their last serial bit, the one before the CRC: the search forks
    // at bit 55 and must take both branches there.
    BusCase lastBit{"ROMs differing in the last serial bit", {}};
    lastBit.devices.push_back({"ds18b20", WithCrc({0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0})});
    lastBit.devices.push_back({"ds18b20", WithCrc({0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0xE6, 0})});
    lastBit.devices[0].celsius = 21.5;
    lastBit.devices[1].celsius = -3.25;
    cases.push_back(lastBit);
    return cases;
}

TEST_F(BusOfSensors, EveryDeviceIsFoundConvertedOnceAndReadByItsRom) {
    for (const BusCase& c : BusCases()) {
        SCOPED_TRACE(c.name);
        StartSim(SimArgs(c.devices));

        std::vector<RomCode> found;
        ASSERT_EQ(SearchRoms(found), ReadFailure::None);
        std::vector<RomCode> expected;
        for (const Device& d : c.devices) expected.push_back(d.rom);
        std::vector<RomCode> sorted = found;
        std::ranges::sort(sorted);
        std::ranges::sort(expected);
        EXPECT_EQ(sorted, expected);
        for (std::size_t i = 1; i < found.size(); ++i)
            EXPECT_TRUE(InSearchOrder(found[i - 1], found[i])) << "ROM " << i;
        EXPECT_EQ(Counter("resets"), static_cast<long>(c.devices.size()))
            << "one pass per device, none run again";

        ASSERT_EQ(ConvertAll(), ReadFailure::None);
        for (const Device& d : c.devices) {
            SCOPED_TRACE(SensorIdText(d.rom));
            Scratchpad pad{};
            bool parasite = !d.parasite;
            ASSERT_EQ(ReadPowerSupply(d.rom, parasite), ReadFailure::None);
            if (d.type == "other") {
                EXPECT_EQ(ReadScratchpadOf(d.rom, pad), ReadFailure::NoPresence)
                    << "a device that is no sensor does not answer Read Scratchpad";
                EXPECT_FALSE(parasite) << "nor Read Power Supply";
                continue;
            }
            EXPECT_EQ(parasite, d.parasite);
            ASSERT_EQ(ReadScratchpadOf(d.rom, pad), ReadFailure::None);
            EXPECT_EQ(TemperatureSteps(pad), ExpectedSteps(d));
            EXPECT_EQ(DeviceCounter(d.rom, "convert"), 1) << "one broadcast reaches every sensor";
            EXPECT_EQ(DeviceCounter(d.rom, "reads"), 1) << "Match ROM selected this sensor alone";
        }
        TearDown();
    }
}

TEST_F(BusOfSensors, AnEmptyShortedOrSilentBusFindsNothing) {
    struct FailureCase {
        const char* command;
        ReadFailure failure;
    };
    const FailureCase cases[] = {
        {"fault empty", ReadFailure::NoPresence},
        {"remove 280008014C3BA2F7", ReadFailure::NoPresence},  // the last device taken away
        {"fault heldlow", ReadFailure::BusShort},
        {"fault noecho", ReadFailure::NoEcho},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        StartSim();
        Sim().Command(c.command);
        std::vector<RomCode> found{RomCode{}};
        EXPECT_EQ(SearchRoms(found), c.failure);
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(Counter("slots"), 0) << "no search after a failed reset";
        Scratchpad pad{};
        EXPECT_EQ(ConvertAll(), c.failure);
        EXPECT_EQ(ReadScratchpadOf(RomCode{0x28, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0xF7}, pad),
                  c.failure);
        TearDown();
    }
}

TEST_F(BusOfSensors, ARomFailingItsCrcOnceIsSearchedAgainAndListedRight) {
    const std::vector<Device> devices = MadeUpBus({"ds18b20", "ds18s20", "ds18b20"}, 7);
    StartSim(SimArgs(devices));
    std::vector<RomCode> order;
    ASSERT_EQ(SearchRoms(order), ReadFailure::None);
    ASSERT_EQ(order.size(), 3u);
    const long resetsBefore = Counter("resets");

    // The device the second pass finds sends its CRC damaged in the second search from now.
    Sim().Command("on " + SensorIdText(order[1]) + " fault romcrc 2");
    std::vector<RomCode> found;
    ASSERT_EQ(SearchRoms(found), ReadFailure::None);
    EXPECT_EQ(found, order);
    EXPECT_EQ(Counter("resets") - resetsBefore, 4) << "three passes and one run again";
}

TEST_F(BusOfSensors, ARomThatAlwaysFailsItsCrcEndsTheSearchAndIsNeverListed) {
    const std::vector<Device> devices = MadeUpBus({"ds18b20", "ds18b20", "ds18b20"}, 8);
    StartSim(SimArgs(devices));
    std::vector<RomCode> order;
    ASSERT_EQ(SearchRoms(order), ReadFailure::None);
    const long resetsBefore = Counter("resets");

    Sim().Command("on " + SensorIdText(order[1]) + " fault romcrc 1");
    std::vector<RomCode> found;
    EXPECT_EQ(SearchRoms(found), ReadFailure::Crc);
    EXPECT_EQ(found, std::vector<RomCode>{order[0]}) << "what came before, nothing wrong";
    EXPECT_EQ(Counter("resets") - resetsBefore, 1 + SearchAttempts);
}

// A search that would go on: more devices than it takes, or a bus whose noise keeps
// misleading the walk. Either ends, never hangs, and lists only ROMs whose CRC checks.
TEST_F(BusOfSensors, ASearchThatWouldNotEndStops) {
    StartSim(SimArgs(MadeUpBus(std::vector<std::string>(MaxSearchDevices + 1, "ds18b20"), 9)));
    std::vector<RomCode> found;
    EXPECT_EQ(SearchRoms(found), ReadFailure::SearchEndless);
    EXPECT_EQ(found.size(), MaxSearchDevices);
    TearDown();

    StartSim([] {
        auto args = SimArgs(MadeUpBus(std::vector<std::string>(8, "ds18b20"), 10));
        args.insert(args.end(), {"--fault", "noise 30", "--seed", "3"});
        return args;
    }());
    for (int run = 0; run < 5; ++run) {
        const long resetsBefore = Counter("resets");
        SearchRoms(found);
        EXPECT_LE(found.size(), 8u);
        for (const RomCode& rom : found) EXPECT_EQ(Crc8(rom), 0) << SensorIdText(rom);
        EXPECT_LE(Counter("resets") - resetsBefore,
                  static_cast<long>(MaxSearchDevices) * SearchAttempts);
    }
}

TEST_F(BusOfSensors, EachSensorFailsOnItsOwn) {
    const std::vector<Device> devices = MadeUpBus({"ds18b20", "ds18s20", "ds18b20"}, 11);
    StartSim(SimArgs(devices));
    ASSERT_EQ(ConvertAll(), ReadFailure::None);
    Sim().Command("on " + SensorIdText(devices[1].rom) + " fault crc 1");
    Scratchpad pad{};
    EXPECT_EQ(ReadScratchpadOf(devices[0].rom, pad), ReadFailure::None);
    EXPECT_EQ(ReadScratchpadOf(devices[1].rom, pad), ReadFailure::Crc);
    EXPECT_EQ(ReadScratchpadOf(devices[2].rom, pad), ReadFailure::None);
    EXPECT_EQ(TemperatureSteps(pad), ExpectedSteps(devices[2]));

    // A sensor taken off the bus answers nothing to its ROM.
    Sim().Command("remove " + SensorIdText(devices[2].rom));
    EXPECT_EQ(ReadScratchpadOf(devices[2].rom, pad), ReadFailure::NoPresence);
    EXPECT_EQ(ReadScratchpadOf(devices[0].rom, pad), ReadFailure::None);

    // A lost echo fails whatever exchange it hits.
    Sim().Command("fault lostecho 3");
    bool parasite = false;
    EXPECT_EQ(ConvertAll(), ReadFailure::LostEcho);
    EXPECT_EQ(ReadScratchpadOf(devices[0].rom, pad), ReadFailure::LostEcho);
    EXPECT_EQ(ReadPowerSupply(devices[0].rom, parasite), ReadFailure::LostEcho);
}

// With the data sheets' times the broadcast conversion runs in every sensor at once: read
// at once they still hold the power-up 85 degrees, one conversion time later every new value.
TEST_F(BusOfSensors, OneBroadcastConversionTimeServesEverySensor) {
    const std::vector<Device> devices = MadeUpBus({"ds18b20", "ds18s20", "ds18b20"}, 12);
    auto args = SimArgs(devices);
    args.push_back("--sensor-timing");
    StartSim(args);
    ASSERT_EQ(ConvertAll(), ReadFailure::None);
    Scratchpad pad{};
    for (const Device& d : devices) {
        ASSERT_EQ(ReadScratchpadOf(d.rom, pad), ReadFailure::None);
        EXPECT_EQ(TemperatureSteps(pad), d.type == "ds18b20" ? 85 * 16 : 85 * 2);
    }
    std::this_thread::sleep_for(800ms);
    for (const Device& d : devices) {
        ASSERT_EQ(ReadScratchpadOf(d.rom, pad), ReadFailure::None);
        EXPECT_EQ(TemperatureSteps(pad), ExpectedSteps(d));
    }
}

}  // namespace
}  // namespace qm52::bus
