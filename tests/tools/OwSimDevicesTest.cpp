// SPDX-License-Identifier: GPL-3.0-or-later
// owsim with several devices on its bus, through raw bytes: the wired-AND of their answers,
// Read ROM colliding, the search forking, Match ROM selecting, the broadcast Convert T, Read
// Power Supply, a device that is no sensor, parasite power under the data sheets' times, and
// devices added and removed while it runs.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <thread>

#include "tests/support/OwSimProcess.h"
#include "tests/tools/PtyBusMaster.h"

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kReadRom = 0x33;
constexpr std::uint8_t kMatchRom = 0x55;
constexpr std::uint8_t kSkipRom = 0xCC;
constexpr std::uint8_t kSearchRom = 0xF0;
constexpr std::uint8_t kConvertT = 0x44;
constexpr std::uint8_t kReadScratchpad = 0xBE;
constexpr std::uint8_t kReadPowerSupply = 0xB4;

using Rom = std::array<std::uint8_t, 8>;

Rom WithCrc(Rom rom) {
    rom[7] = Crc8(rom.data(), 7);
    return rom;
}

// Two DS18B20 whose ROMs first differ at bit 9 (byte 1, bit 1), a DS18S20 and a device that
// is no sensor, in read order.
const Rom kFirst = WithCrc({0x28, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0});
const Rom kSecond = WithCrc({0x28, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0});
const Rom kS20 = WithCrc({0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0});
const Rom kOther = WithCrc({0x01, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0});

std::string Hex(const Rom& rom) {
    std::ostringstream text;
    text << std::hex << std::uppercase;
    for (std::uint8_t byte : rom) text << (byte < 0x10 ? "0" : "") << int{byte};
    return text.str();
}

// The name owsim answers with: family, serial most significant byte first, CRC.
std::string Name(const Rom& rom) {
    const Rom named{rom[0], rom[6], rom[5], rom[4], rom[3], rom[2], rom[1], rom[7]};
    return Hex(named);
}

bool RomBit(const Rom& rom, int bit) { return (rom[bit / 8] >> (bit % 8)) & 1; }

Rom ReadRom(PtyBusMaster& bus) {
    EXPECT_TRUE(bus.Presence());
    bus.WriteByte(kReadRom);
    Rom rom{};
    for (auto& byte : rom) byte = bus.ReadByte();
    return rom;
}

// Reset, Match ROM with `rom`, then `command`.
void MatchRomCommand(PtyBusMaster& bus, const Rom& rom, std::uint8_t command) {
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kMatchRom);
    for (std::uint8_t byte : rom) bus.WriteByte(byte);
    bus.WriteByte(command);
}

long DeviceCounter(OwSimProcess& sim, const Rom& rom, const std::string& name) {
    std::istringstream words(sim.Command("on " + Name(rom) + " stats"));
    for (std::string word; words >> word;) {
        if (word.rfind(name + "=", 0) == 0) return std::stol(word.substr(name.size() + 1));
    }
    throw std::runtime_error("no counter " + name);
}

std::vector<std::string> Sensors(const std::vector<std::string>& specs) {
    std::vector<std::string> args;
    for (const std::string& spec : specs) args.insert(args.end(), {"--sensor", spec});
    return args;
}

TEST(OwSimDevices, ReadRomCollidesAsTheAndOfEveryRom) {
    OwSimProcess sim(Sensors({"ds18b20,rom=" + Hex(kFirst), "ds18s20,rom=" + Hex(kS20)}));
    PtyBusMaster bus(sim.SlavePath());
    Rom expected{};
    for (int i = 0; i < 8; ++i) expected[i] = kFirst[i] & kS20[i];
    const Rom read = ReadRom(bus);
    EXPECT_EQ(read, expected);
    EXPECT_NE(Crc8(read.data(), read.size()), 0) << "a collision never passes for a ROM";

    // Alone again, the remaining device's ROM comes back whole.
    sim.Command("remove " + Name(kS20));
    EXPECT_EQ(ReadRom(bus), kFirst);
}

TEST(OwSimDevices, SearchForksWhereTheRomsDifferAndEachBranchKeepsItsDevice) {
    OwSimProcess sim(Sensors({"ds18b20,rom=" + Hex(kFirst), "ds18b20,rom=" + Hex(kSecond)}));
    PtyBusMaster bus(sim.SlavePath());
    for (const Rom& wanted : {kFirst, kSecond}) {
        ASSERT_TRUE(bus.Presence());
        bus.WriteByte(kSearchRom);
        for (int bit = 0; bit < 64; ++bit) {
            const bool id = *bus.Exchange(0xFF) & 1;
            const bool complement = *bus.Exchange(0xFF) & 1;
            if (bit == 9) {
                EXPECT_FALSE(id || complement) << "both branches have a device: 0 and 0";
            } else {
                ASSERT_NE(id, complement) << "bit " << bit << " is the same in both ROMs";
                EXPECT_EQ(id, RomBit(wanted, bit)) << "bit " << bit;
            }
            bus.Exchange(RomBit(wanted, bit) ? 0xFF : 0x00);
        }
        // The device the walk followed is still selected: it answers Read Scratchpad alone.
        bus.WriteByte(kReadScratchpad);
        const auto pad = bus.ReadBytes(9);
        EXPECT_EQ(Crc8(pad.data(), pad.size()), 0);
        EXPECT_EQ(DeviceCounter(sim, wanted, "reads"), 1);
    }
}

TEST(OwSimDevices, MatchRomSelectsOneSensorAndSkipRomReachesAll) {
    OwSimProcess sim(
        Sensors({"ds18b20,rom=" + Hex(kFirst) + ",temp=21.5",
                 "ds18b20,rom=" + Hex(kSecond) + ",temp=-7.25", "other,rom=" + Hex(kOther)}));
    PtyBusMaster bus(sim.SlavePath());
    bus.SkipRomCommand(kConvertT);
    EXPECT_EQ(*bus.Exchange(0xFF) & 1, 1) << "an untimed conversion is done at once";
    EXPECT_EQ(DeviceCounter(sim, kFirst, "convert"), 1);
    EXPECT_EQ(DeviceCounter(sim, kSecond, "convert"), 1);

    std::vector<std::uint8_t> anded(9, 0xFF);
    for (const auto& [rom, word] : {std::pair{kFirst, 344}, std::pair{kSecond, -116}}) {
        MatchRomCommand(bus, rom, kReadScratchpad);
        const auto pad = bus.ReadBytes(9);
        EXPECT_EQ(Crc8(pad.data(), pad.size()), 0);
        EXPECT_EQ(static_cast<std::int16_t>(pad[0] | pad[1] << 8), word);
        for (int i = 0; i < 9; ++i) anded[i] &= pad[i];
    }
    // The device that is no sensor is selected but sends nothing.
    MatchRomCommand(bus, kOther, kReadScratchpad);
    EXPECT_EQ(bus.ReadBytes(9), std::vector<std::uint8_t>(9, 0xFF));
    EXPECT_EQ(ReadRom(bus)[0], 0x00) << "it still takes part in Read ROM";

    // Read Scratchpad after Skip ROM: both sensors send, the bytes are the AND of theirs.
    bus.SkipRomCommand(kReadScratchpad);
    EXPECT_EQ(bus.ReadBytes(9), anded);
}

TEST(OwSimDevices, ReadPowerSupplyReadsZeroFromAParasiteSensor) {
    OwSimProcess sim(
        Sensors({"ds18b20,rom=" + Hex(kFirst) + ",parasite", "ds18b20,rom=" + Hex(kSecond)}));
    PtyBusMaster bus(sim.SlavePath());
    const auto powerSlot = [&bus] { return *bus.Exchange(0xFF) & 1; };
    MatchRomCommand(bus, kFirst, kReadPowerSupply);
    EXPECT_EQ(powerSlot(), 0);
    MatchRomCommand(bus, kSecond, kReadPowerSupply);
    EXPECT_EQ(powerSlot(), 1);
    bus.SkipRomCommand(kReadPowerSupply);
    EXPECT_EQ(powerSlot(), 0) << "any parasite sensor on the bus pulls the slot low";

    sim.Command("on " + Name(kFirst) + " parasite off");
    bus.SkipRomCommand(kReadPowerSupply);
    EXPECT_EQ(powerSlot(), 1);
    EXPECT_EQ(sim.Command("list"), "ok " + Name(kFirst) + ":ds18b20 " + Name(kSecond) + ":ds18b20");
}

TEST(OwSimDevices, DevicesComeAndGoWhileOwsimRuns) {
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    EXPECT_EQ(sim.Command("add ds18b20"), "ok 280008014C3BA3C0")
        << "the default ROM is taken: the serial counts up";
    EXPECT_EQ(sim.Command("add other,rom=" + Hex(kOther)), "ok " + Name(kOther));
    EXPECT_EQ(sim.Command("list"),
              "ok 280008014C3BA2F7:ds18b20 280008014C3BA3C0:ds18b20 " + Name(kOther) + ":other");
    // A device named in read order is found too.
    sim.Command("remove 28A23B4C010800F7");
    sim.Command("remove 280008014C3BA3C0");
    EXPECT_EQ(ReadRom(bus), kOther);
    sim.Command("remove " + Name(kOther));
    EXPECT_EQ(sim.Command("list"), "ok");
    EXPECT_EQ(bus.Reset(), std::optional<std::uint8_t>(0xF0)) << "nobody left to answer";
    EXPECT_EQ(sim.Stats().count("romreads"), 0u) << "no device: only the bus's counters";

    sim.Command("add ds18s20,temp=-3");
    EXPECT_TRUE(bus.Presence());
    EXPECT_EQ(sim.Stats()["scratch"].substr(0, 4), "AA00") << "powered up at 85 degrees";
}

TEST(OwSimDevices, ControlCommandsForDevicesRefuseWhatCannotBe) {
    OwSimProcess sim(Sensors({"ds18b20", "other"}));
    const std::string first = "280008014C3BA2F7";
    const std::vector<std::string> refused = {
        "add ds18b20,rom=28A23B4C010800F7",  // a ROM already on the bus
        "add ds18b20,volts=5",
        "add other,temp=20",
        "add lamp",
        "remove 0000000000000000",
        "on 0000000000000000 temp 20",
        "on " + first + " fault noise 3",  // the bus's fault, not a device's
        "on " + first + " latency 1",
        "on 010008014C3BA2D4 temp 20",  // no temperature on a device that is no sensor
        "on 010008014C3BA2D4 parasite on",
        "on " + first + " rom 01A23B4C010800D4",  // the other device's
        "parasite maybe",
    };
    for (const std::string& command : refused) {
        EXPECT_THROW(sim.Command(command), std::runtime_error) << command;
    }
    EXPECT_EQ(sim.Command("list"), "ok 280008014C3BA2F7:ds18b20 010008014C3BA2D4:other");

    // The plain fault is the first device's; "on" sets another's.
    sim.Command("fault romcrc 1");
    sim.Command("on 010008014C3BA2D4 fault romcrc 1");
    sim.Command("fault none");
    PtyBusMaster bus(sim.SlavePath());
    sim.Command("remove " + first);
    const Rom other = ReadRom(bus);
    EXPECT_NE(Crc8(other.data(), other.size()), 0) << "its own fault outlived the plain none";

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--sensor", "ds18b20", "--type", "ds18s20"},
             {"--sensor", "ds18b20,rom=12"},
             {"--sensor", "ds18b20", "--sensor", "ds18b20,rom=28A23B4C010800F7"}}) {
        EXPECT_THROW(OwSimProcess{args}, std::runtime_error) << args[1];
    }
}

TEST(OwSimDevices, ParasiteSensorLosesAConversionTheBusDisturbs) {
    OwSimProcess sim(Sensors({"ds18b20,rom=" + Hex(kFirst) + ",parasite,temp=30",
                              "ds18b20,rom=" + Hex(kSecond) + ",temp=31"}));
    sim.Command("timing sensor on");
    PtyBusMaster bus(sim.SlavePath());
    bus.SkipRomCommand(kConvertT);
    // The externally powered sensor holds read slots low while it converts; the parasite one
    // cannot, and the slot browns it out.
    EXPECT_EQ(*bus.Exchange(0xFF) & 1, 0);
    EXPECT_EQ(DeviceCounter(sim, kFirst, "brownouts"), 1);
    EXPECT_EQ(DeviceCounter(sim, kSecond, "brownouts"), 0);

    // A quiet bus through the conversion time: both convert.
    bus.SkipRomCommand(kConvertT);
    std::this_thread::sleep_for(800ms);
    for (const auto& [rom, word] : {std::pair{kFirst, 30 * 16}, std::pair{kSecond, 31 * 16}}) {
        MatchRomCommand(bus, rom, kReadScratchpad);
        const auto pad = bus.ReadBytes(9);
        EXPECT_EQ(pad[0] | pad[1] << 8, word);
    }
    EXPECT_EQ(DeviceCounter(sim, kFirst, "brownouts"), 1);
}

}  // namespace
}  // namespace qm52::test
