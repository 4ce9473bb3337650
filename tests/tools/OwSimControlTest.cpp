// SPDX-License-Identifier: GPL-3.0-or-later
// owsim's echo faults that need timing of slots (lost echo, noise), its control language,
// its log, the life of the process and the port links of the test fixture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/PtyBusMaster.h"

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kReadRom = 0x33;
constexpr auto kNoEchoWait = 300ms;  // see OwSimBusTest

// Read slots after a reset whose echoes should come (true) or be lost (false); returns which
// came. Only a slot expected to be lost gets the short wait, so a slow owsim cannot make an
// echo look lost or arrive in the next slot.
std::vector<bool> EchoedSlots(PtyBusMaster& bus, const std::vector<bool>& expected) {
    std::vector<bool> echoed;
    for (bool echo : expected) {
        echoed.push_back(
            bus.Exchange(0xFF, echo ? PtyBusMaster::kEchoTimeout : kNoEchoWait).has_value());
    }
    return echoed;
}

TEST(OwSimFaults, LostEchoHitsSlotKOfEveryByte) {
    OwSimProcess sim({"--fault", "lostecho 5"});
    PtyBusMaster bus(sim.SlavePath());
    ASSERT_TRUE(bus.Presence()) << "a reset keeps its echo";
    // Slot 5 is lost; the byte still runs to eight slots, so slot 13 is the next one lost.
    std::vector<bool> thirteenSlots(13, true);
    thirteenSlots[4] = thirteenSlots[12] = false;
    EXPECT_EQ(EchoedSlots(bus, thirteenSlots), thirteenSlots);
    // A reset starts a byte too.
    ASSERT_TRUE(bus.Presence());
    EXPECT_EQ(EchoedSlots(bus, {true, true}), (std::vector<bool>{true, true}));
    ASSERT_TRUE(bus.Presence());
    const std::vector<bool> fiveSlots{true, true, true, true, false};
    EXPECT_EQ(EchoedSlots(bus, fiveSlots), fiveSlots);

    sim.Command("fault lostecho 8");  // a byte whose eight slots all echo starts a new one
    ASSERT_TRUE(bus.Presence());
    std::vector<bool> twoBytes(16, true);
    twoBytes[7] = twoBytes[15] = false;
    EXPECT_EQ(EchoedSlots(bus, twoBytes), twoBytes);
    EXPECT_EQ(bus.Exchange(0x00), std::optional<std::uint8_t>(0x00)) << "a late echo arrived";
}

TEST(OwSimFaults, LostEchoStillReachesTheSensor) {
    // The bit went out on the bus; only its echo is missing. A master that carries on
    // regardless reads the ROM with the lost bits' neighbours intact.
    OwSimProcess sim({"--fault", "lostecho 8"});
    PtyBusMaster bus(sim.SlavePath());
    ASSERT_TRUE(bus.Presence());
    for (int bit = 0; bit < 8; ++bit) {
        const bool lost = bit == 7;
        EXPECT_EQ(bus.Exchange(((kReadRom >> bit) & 1) ? 0xFF : 0x00,
                               lost ? kNoEchoWait : PtyBusMaster::kEchoTimeout)
                      .has_value(),
                  !lost);
    }
    const auto family = bus.Exchange(0xFF);  // bit 0 of the family code 0x28
    ASSERT_TRUE(family);
    EXPECT_EQ(*family & 1, 0);
    EXPECT_EQ(sim.Stats()["romreads"], "1");
}

std::array<std::uint8_t, 8> ReadRom(PtyBusMaster& bus) {
    EXPECT_TRUE(bus.Presence());
    bus.WriteByte(kReadRom);
    std::array<std::uint8_t, 8> rom{};
    for (auto& byte : rom) byte = bus.ReadByte();
    return rom;
}

TEST(OwSimFaults, NoiseFlipsReadBitsAtItsRateAndRepeatsWithTheSeed) {
    OwSimProcess clean;
    PtyBusMaster cleanBus(clean.SlavePath());
    const auto rom = ReadRom(cleanBus);
    clean.Command("fault noise 1000");
    auto inverted = ReadRom(cleanBus);
    for (auto& byte : inverted) byte = static_cast<std::uint8_t>(~byte);
    EXPECT_EQ(inverted, rom) << "at 1000 per mille every echo is flipped";
    clean.Command("fault noise 0");
    EXPECT_EQ(ReadRom(cleanBus), rom);

    auto noisyRead = [](const std::string& seed) {
        OwSimProcess sim({"--seed", seed, "--fault", "noise 500"});
        PtyBusMaster bus(sim.SlavePath());
        return ReadRom(bus);
    };
    const auto first = noisyRead("7");
    EXPECT_NE(first, rom);
    EXPECT_EQ(noisyRead("7"), first);
    EXPECT_NE(noisyRead("8"), first);
}

TEST(OwSimControl, BadCommandsAreRefusedAndChangeNothing) {
    const char* bad[] = {
        "temp",
        "temp abc",
        "temp 125.1",
        "temp -55.1",
        "temp nan",
        "rom 28A2",
        "rom 28A23B4C010800F7AA",
        "rom zz a2 3b 4c 01 08 00",
        "type ds2438",
        "fault",
        "fault sparks",
        "fault crc",
        "fault crc 0",
        "fault crc x",
        "fault lostecho 9",
        "fault lostecho 0",
        "fault noise 1001",
        "fault brownout 0",
        "fault empty 3",
        "fault crc 2 3",
        "scratch 0011",
        "scratch 00 11 22 33 44 55 66 77 88 99",
        "config 1F 2F",
        "timing",
        "timing line",
        "timing line maybe",
        "timing bus on",
        "timing sensor on now",
        "latency",
        "latency -1",
        "latency 256",
        "latency 1.5",
        "latency x",
        "stats now",
        "launch",
        "",
    };
    OwSimProcess sim({"--type", "ds18s20"});
    const auto before = sim.Stats();
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_THROW(sim.Command(line), std::runtime_error);
    }
    EXPECT_THROW(sim.Command("config 1F"), std::runtime_error) << "a DS18S20 has no configuration";
    EXPECT_EQ(sim.Stats(), before);
    PtyBusMaster bus(sim.SlavePath());
    EXPECT_TRUE(bus.Presence());
}

TEST(OwSimControl, BadOptionsStopOwsimAtTheStart) {
    const std::vector<std::string> bad[] = {
        {"--temp", "200"},   {"--type", "ds9999"}, {"--rom", "12"},
        {"--family", "123"}, {"--fault", "crc"},   {"--seed", "x"},
        {"--bogus", "1"},    {"--temp"},           {"--type", "ds18s20", "--config", "7F"},
        {"--latency"},       {"--latency", "x"},   {"--latency", "300"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0]);
        EXPECT_THROW(OwSimProcess{args}, std::runtime_error);
    }
}

TEST(OwSimControl, LogHasOneLinePerExchange) {
    TempDir dir;
    const std::string logFile = dir.File("owsim.log");
    OwSimProcess sim({"--log", logFile});
    PtyBusMaster bus(sim.SlavePath());
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kReadRom);
    EXPECT_EQ(bus.ReadByte(), 0x28);
    sim.Command("stats");  // owsim has handled every byte before it answers

    std::ifstream log(logFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "reset sent=F0 echo=E0 presence");
    EXPECT_EQ(lines[1].rfind("slot sent=FF echo=FF bit=1 line=1 ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[3].rfind("slot sent=00 echo=00 bit=0 line=0 ", 0), 0u) << lines[3];
    // The first bit of the family code 0x28 is 0: the sensor pulls the read slot low.
    EXPECT_EQ(lines[9].rfind("slot sent=FF echo=FE bit=1 line=0 ", 0), 0u) << lines[9];
}

TEST(OwSimControl, PortCanBeOpenedAgainAndQuitEndsOwsim) {
    OwSimProcess sim;
    for (int i = 0; i < 3; ++i) {
        PtyBusMaster bus(sim.SlavePath());
        EXPECT_TRUE(bus.Presence());
    }
    EXPECT_EQ(sim.Stats()["resets"], "3");
    EXPECT_EQ(sim.Command("quit"), "ok");
    EXPECT_THROW(sim.Command("stats"), std::runtime_error);
}

TEST(OwSimControl, LinkPortsPointsOnePortAtTheTargetAndTheOthersNowhere) {
    TempDir dir;
    LinkPorts(dir.Path(), "/dev/pts/1");
    LinkPorts(dir.Path(), "/dev/pts/2", 3);  // links are replaced
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const std::filesystem::path link = dir.File("ports/com" + std::to_string(n));
        ASSERT_TRUE(std::filesystem::is_symlink(link));
        if (n == 3) {
            EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/pts/2");
        } else {
            EXPECT_FALSE(std::filesystem::exists(link)) << "must point to nothing";
            EXPECT_EQ(read_symlink(link).parent_path(), dir.File("ports"));
        }
    }
}

}  // namespace
}  // namespace qm52::test
