// SPDX-License-Identifier: GPL-3.0-or-later
// The DS18x20 commands against owsim: scratchpad with CRC, register hand-out, verified write.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "bus/OneWire.h"
#include "bus/SensorCommands.h"
#include "measure/MeasureTypes.h"
#include "tests/bus/BusFixture.h"

namespace qm52::bus {
namespace {

std::string Hex(const Scratchpad& pad) {
    std::string text;
    for (std::uint8_t b : pad) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

constexpr long SkipAndCommandSlots = 16;
constexpr long NineByteSlots = 72;

class SensorCommands : public test::BusOnOwSim {
  protected:
    void Convert() {
        ASSERT_TRUE(OWReset());
        OWWriteByte(0xCC);
        OWWriteByte(0x44);
    }
    std::string SimScratchpad() { return Sim().Stats()["scratch"].substr(0, 16); }
    std::string Stat(const std::string& name) { return Sim().Stats()[name]; }
};

TEST_F(SensorCommands, ReadScratchpadHandsOutTheEightBytes) {
    StartSim({"--temp", "25.0625"});
    Convert();
    Scratchpad pad{};
    ASSERT_TRUE(ReadScratchpad(pad));
    EXPECT_EQ(Hex(pad), SimScratchpad());
    EXPECT_EQ(pad[0], 0x91);
    EXPECT_EQ(pad[1], 0x01);
}

TEST_F(SensorCommands, CrcMismatchFailsAfterAllNineBytes) {
    StartSim({"--fault", "crc 1"});
    Scratchpad pad{};
    EXPECT_FALSE(ReadScratchpad(pad));
    EXPECT_EQ(Hex(pad), SimScratchpad()) << "the eight bytes themselves were right";
    EXPECT_EQ(Counter("slots"), SkipAndCommandSlots + NineByteSlots);
    EXPECT_EQ(Counter("resets"), 1);
}

// Why a scratchpad read failed; a line held low reads nine zero bytes whose CRC passes, and
// is a short all the same.
struct ScratchpadFaultCase {
    const char* fault;
    ReadFailure failure;
    bool bufferTouched;
};

void PrintTo(const ScratchpadFaultCase& c, std::ostream* os) { *os << c.fault; }

class ScratchpadFault : public SensorCommands,
                        public testing::WithParamInterface<ScratchpadFaultCase> {};

TEST_P(ScratchpadFault, SaysWhyTheReadFailed) {
    StartSim({"--fault", GetParam().fault});
    Scratchpad pad;
    pad.fill(0xAA);
    EXPECT_EQ(ReadScratchpadChecked(pad), GetParam().failure);
    Scratchpad untouched;
    untouched.fill(0xAA);
    EXPECT_EQ(pad != untouched, GetParam().bufferTouched);
    EXPECT_FALSE(ReadScratchpad(pad));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScratchpadFault,
    testing::Values(ScratchpadFaultCase{"heldlow", ReadFailure::BusShort, false},
                    ScratchpadFaultCase{"empty", ReadFailure::NoPresence, false},
                    ScratchpadFaultCase{"noecho", ReadFailure::NoEcho, false},
                    ScratchpadFaultCase{"crc 1", ReadFailure::Crc, true},
                    ScratchpadFaultCase{"lostecho 3", ReadFailure::LostEcho, true}));

TEST_F(SensorCommands, EmptyBusSendsNoSlots) {
    StartSim({"--fault", "empty"});
    Scratchpad pad{};
    EXPECT_FALSE(ReadScratchpad(pad));
    EXPECT_EQ(Counter("slots"), 0);
}

TEST_F(SensorCommands, GarbledEchoesFailTheCrc) {
    // Every read slot's bit is inverted: no complemented scratchpad passes the CRC.
    StartSim({"--fault", "noise 1000"});
    Scratchpad pad{};
    EXPECT_FALSE(ReadScratchpad(pad));
}

TEST_F(SensorCommands, RegistersComeFromTheirScratchpadPositions) {
    StartSim({"--type", "ds18s20", "--temp", "-10.25"});
    Convert();
    std::uint8_t th = 0, tl = 0, config = 0;
    ASSERT_TRUE(ReadConfigRegisters(th, tl, config));
    char expected[7];
    std::snprintf(expected, sizeof expected, "%02X%02X%02X", th, tl, config);
    EXPECT_EQ(SimScratchpad().substr(4, 6), expected);
    EXPECT_EQ(config, 0xFF) << "reserved byte of a DS18S20";
}

TEST_F(SensorCommands, DS18B20BelowTwelveBitsIsSetAndCopied) {
    StartSim({"--config", "1F"});
    EnsureTwelveBitResolution(SensorDS18B20);
    EXPECT_EQ(Counter("writes"), 1);
    EXPECT_EQ(Counter("copies"), 1);
    EXPECT_EQ(Stat("config"), "7F");
    EXPECT_EQ(Stat("eeconfig"), "7F");
    // The alarm bytes go back as they were read.
    EXPECT_EQ(Stat("eeth"), "4B");
    EXPECT_EQ(Stat("eetl"), "46");
}

TEST_F(SensorCommands, DS18B20AtTwelveBitsIsOnlyRead) {
    StartSim({"--config", "7F"});
    EnsureTwelveBitResolution(SensorDS18B20);
    EXPECT_EQ(Counter("reads"), 1);
    EXPECT_EQ(Counter("writes"), 0);
    EXPECT_EQ(Counter("copies"), 0);
}

TEST_F(SensorCommands, ResolutionIsNoConcernOfOtherSensorTypes) {
    StartSim({"--type", "ds18s20"});
    EnsureTwelveBitResolution(SensorDS18S20);
    EXPECT_EQ(Counter("resets"), 0);
}

TEST_F(SensorCommands, WriteConfigOnDS18S20SendsFFAndCopiesOnMatch) {
    StartSim({"--type", "ds18s20"});
    WriteConfig(SensorDS18S20, 0x50, 0xEC, 0x1F);
    EXPECT_EQ(Counter("writes"), 1);
    EXPECT_EQ(Counter("copies"), 1);
    EXPECT_EQ(Stat("eeth"), "50");
    EXPECT_EQ(Stat("eetl"), "EC");
    EXPECT_EQ(Stat("config"), "FF");
    EXPECT_EQ(Counter("resets"), 3);  // write, read back, copy
}

TEST_F(SensorCommands, ReadBackMismatchIsNotCopied) {
    StartSim();
    // The DS18B20 keeps only the resolution bits: 0x00 reads back as 0x1F.
    WriteConfig(SensorDS18B20, 0x4B, 0x46, 0x00);
    EXPECT_EQ(Counter("writes"), 1);
    EXPECT_EQ(Stat("config"), "1F");
    EXPECT_EQ(Counter("copies"), 0);
    EXPECT_EQ(Stat("eeconfig"), "7F");
}

// With the sensor's own EEPROM write time, a bus that is used again within 10 ms of Copy
// Scratchpad makes a parasite-powered part lose the copy: WriteConfig waits for it.
TEST_F(SensorCommands, TheCopyIsKeptWhenTheBusIsUsedRightAfterWriteConfig) {
    StartSim({"--sensor-timing", "--config", "1F"});
    WriteConfig(SensorDS18B20, 0x4B, 0x46, 0x7F);
    OWReset();  // whatever comes next on the bus, at once
    EXPECT_EQ(Counter("copies"), 1);
    EXPECT_EQ(Counter("failedcopies"), 0);
    EXPECT_EQ(Stat("eeconfig"), "7F");
}

TEST_F(SensorCommands, WriteConfigWithoutPresenceWritesNothing) {
    StartSim({"--fault", "empty"});
    WriteConfig(SensorDS18B20, 0x4B, 0x46, 0x7F);
    EXPECT_EQ(Counter("resets"), 2);  // the write and the read-back each try
    EXPECT_EQ(Counter("slots"), 0);
}

}  // namespace
}  // namespace qm52::bus
