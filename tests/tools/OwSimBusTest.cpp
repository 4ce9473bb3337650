// SPDX-License-Identifier: GPL-3.0-or-later
// owsim as the bus master sees it: presence, Read ROM, Search ROM, Match ROM, and the
// faults of the adapter and the bus, all through raw bytes on its pseudo-terminal.
#include <gtest/gtest.h>

#include <array>

#include "tests/support/OwSimProcess.h"
#include "tests/tools/PtyBusMaster.h"

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kResetByte = 0xF0;
constexpr std::uint8_t kReadRom = 0x33;
constexpr std::uint8_t kMatchRom = 0x55;
constexpr std::uint8_t kSearchRom = 0xF0;
constexpr std::uint8_t kReadScratchpad = 0xBE;
// Long enough for any echo owsim would give on a loaded machine; used only where no echo
// must come, and always followed by an exchange that shows no late echo arrived.
constexpr auto kNoEchoWait = 300ms;

std::array<std::uint8_t, 8> ReadRom(PtyBusMaster& bus) {
    EXPECT_TRUE(bus.Presence());
    bus.WriteByte(kReadRom);
    std::array<std::uint8_t, 8> rom{};
    for (auto& byte : rom) byte = bus.ReadByte();
    return rom;
}

struct ResetCase {
    const char* fault;
    std::optional<std::uint8_t> echo;
};

TEST(OwSimBus, ResetEchoShowsTheStateOfTheBus) {
    const ResetCase cases[] = {
        {"none", 0xE0},            // the presence pulse pulls the high half low
        {"empty", kResetByte},     // nobody answers: the byte comes back unchanged
        {"heldlow", 0x00},         // the line never rises
        {"noecho", std::nullopt},  // no adapter: nothing comes back
    };
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.Command(std::string("fault ") + c.fault);
        EXPECT_EQ(bus.Exchange(kResetByte, c.echo ? PtyBusMaster::kEchoTimeout : kNoEchoWait),
                  c.echo);
    }
    sim.Command("fault none");
    EXPECT_EQ(bus.Reset(), std::optional<std::uint8_t>(0xE0)) << "a late echo arrived";
    EXPECT_EQ(sim.Stats()["resets"], "5");
}

struct RomCase {
    std::vector<std::string> args;
    std::array<std::uint8_t, 8> rom;  // CRC byte checked separately
};

TEST(OwSimBus, ReadRomGivesTheRomWithItsCrc) {
    const RomCase cases[] = {
        {{}, {0x28, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0xF7}},
        {{"--type", "ds18s20"}, {0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0}},
        {{"--type", "ds1820"}, {0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x07, 0x00, 0}},
        {{"--rom", "28 11 22 33 44 55 66"}, {0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0}},
        {{"--family", "10"}, {0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "defaults" : c.args[0] + " " + c.args[1]);
        OwSimProcess sim(c.args);
        PtyBusMaster bus(sim.SlavePath());
        const auto rom = ReadRom(bus);
        EXPECT_TRUE(std::equal(rom.begin(), rom.begin() + 7, c.rom.begin()));
        EXPECT_EQ(Crc8(rom.data(), rom.size()), 0) << "a valid ROM leaves the CRC at 0";
        if (c.rom[7] != 0) {
            EXPECT_EQ(rom[7], c.rom[7]);
        }
        EXPECT_EQ(sim.Stats()["romreads"], "1");
    }
}

TEST(OwSimBus, RomGivenWithItsCrcIsSentAsGiven) {
    OwSimProcess sim({"--rom", "28A23B4C01080000"});  // CRC 00 is wrong on purpose
    PtyBusMaster bus(sim.SlavePath());
    const auto rom = ReadRom(bus);
    EXPECT_EQ(rom[7], 0x00);
    EXPECT_NE(Crc8(rom.data(), rom.size()), 0);

    sim.Command("rom 10 01 02 03 04 05 06");
    const auto changed = ReadRom(bus);
    EXPECT_EQ(changed[0], 0x10);
    EXPECT_EQ(changed[6], 0x06);
    EXPECT_EQ(Crc8(changed.data(), changed.size()), 0);
}

TEST(OwSimBus, BadFamilyFaultAnswersFamily22WithValidCrc) {
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    sim.Command("fault badfamily");
    const auto rom = ReadRom(bus);
    EXPECT_EQ(rom[0], 0x22);
    EXPECT_EQ(rom[1], 0xA2);
    EXPECT_EQ(Crc8(rom.data(), rom.size()), 0);
    sim.Command("fault none");
    EXPECT_EQ(ReadRom(bus)[0], 0x28);
}

TEST(OwSimBus, SearchRomTripletsFollowTheRomAndMatchRomSelects) {
    OwSimProcess sim({"--type", "ds18s20"});
    PtyBusMaster bus(sim.SlavePath());
    const auto expected = ReadRom(bus);

    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kSearchRom);
    std::array<std::uint8_t, 8> found{};
    for (int bit = 0; bit < 64; ++bit) {
        const bool id = *bus.Exchange(0xFF) & 1;
        const bool complement = *bus.Exchange(0xFF) & 1;
        ASSERT_NE(id, complement) << "one device gives a bit and its complement, bit " << bit;
        if (id) found[bit / 8] |= static_cast<std::uint8_t>(1U << (bit % 8));
        bus.Exchange(id ? 0xFF : 0x00);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(sim.Stats()["searches"], "1");

    // Match ROM with the right code selects the sensor: it answers Read Scratchpad.
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kMatchRom);
    for (std::uint8_t byte : expected) bus.WriteByte(byte);
    bus.WriteByte(kReadScratchpad);
    const auto pad = bus.ReadBytes(9);
    EXPECT_EQ(Crc8(pad.data(), pad.size()), 0);
    EXPECT_EQ(pad[7], 0x10);

    // A code that differs in its last byte leaves the sensor silent: all ones.
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kMatchRom);
    for (int i = 0; i < 8; ++i) bus.WriteByte(i == 7 ? expected[7] ^ 1 : expected[i]);
    bus.WriteByte(kReadScratchpad);
    EXPECT_EQ(bus.ReadBytes(9), std::vector<std::uint8_t>(9, 0xFF));
}

TEST(OwSimBus, SearchRomDropsOutWhenTheMasterTakesTheOtherBranch) {
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kSearchRom);
    const bool id = *bus.Exchange(0xFF) & 1;
    bus.Exchange(0xFF);
    bus.Exchange(id ? 0x00 : 0xFF);  // the branch the sensor is not on
    EXPECT_EQ(*bus.Exchange(0xFF), 0xFF);
    EXPECT_EQ(*bus.Exchange(0xFF), 0xFF) << "a dropped-out sensor drives neither bit";
}

TEST(OwSimBus, SlotBytesOtherThan00AndFFCountByBitZero) {
    // A master with 6-bit characters sends 3F for a 1; a byte with bit 0 clear is a 0.
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    ASSERT_TRUE(bus.Presence());
    for (int bit = 0; bit < 8; ++bit) {
        const std::uint8_t sent = ((kReadRom >> bit) & 1) ? 0x3F : 0xC0;
        EXPECT_EQ(bus.Exchange(sent), std::optional<std::uint8_t>(sent)) << "echoed as sent";
    }
    // Family 0x28 = 00010100 from bit 0: the sensor clears bit 0 of the echo for each 0.
    std::vector<std::uint8_t> echoes;
    for (int bit = 0; bit < 8; ++bit) echoes.push_back(*bus.Exchange(0x3F));
    EXPECT_EQ(echoes, (std::vector<std::uint8_t>{0x3E, 0x3E, 0x3E, 0x3F, 0x3E, 0x3F, 0x3E, 0x3E}));
}

TEST(OwSimBus, EmptyBusLeavesEveryReadSlotHigh) {
    OwSimProcess sim({"--fault", "empty"});
    PtyBusMaster bus(sim.SlavePath());
    EXPECT_FALSE(bus.Presence());
    bus.WriteByte(0xCC);
    bus.WriteByte(kReadScratchpad);
    EXPECT_EQ(bus.ReadBytes(9), std::vector<std::uint8_t>(9, 0xFF));
}

TEST(OwSimBus, HeldLowBusEchoesZeroInEverySlot) {
    OwSimProcess sim;
    sim.Command("fault heldlow");
    PtyBusMaster bus(sim.SlavePath());
    EXPECT_TRUE(bus.Presence()) << "0x00 differs from 0xF0";
    EXPECT_EQ(*bus.Exchange(0xFF), 0x00);
    EXPECT_EQ(*bus.Exchange(0x00), 0x00);
}

TEST(OwSimBus, NoEchoFaultSwallowsSlotsToo) {
    OwSimProcess sim({"--fault", "noecho"});
    PtyBusMaster bus(sim.SlavePath());
    EXPECT_EQ(bus.Exchange(0xFF, kNoEchoWait), std::nullopt);
    sim.Command("fault none");
    EXPECT_EQ(bus.Exchange(0x00), std::optional<std::uint8_t>(0x00)) << "a late echo arrived";
}

}  // namespace
}  // namespace qm52::test
