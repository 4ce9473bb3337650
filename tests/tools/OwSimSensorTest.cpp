// SPDX-License-Identifier: GPL-3.0-or-later
// owsim's sensor: the scratchpad the data sheets describe for each type and temperature,
// Write/Copy/Recall, resolution, raw scratchpads and the CRC fault, through raw bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "tests/support/OwSimProcess.h"
#include "tests/tools/PtyBusMaster.h"

namespace qm52::test {
namespace {

// These codes follow Skip ROM through SkipRomCommand, except kReadRom: it is itself a ROM command,
// so it goes out directly after a reset.
constexpr std::uint8_t kConvertT = 0x44;
constexpr std::uint8_t kWriteScratchpad = 0x4E;
constexpr std::uint8_t kCopyScratchpad = 0x48;
constexpr std::uint8_t kRecallE2 = 0xB8;
constexpr std::uint8_t kReadPowerSupply = 0xB4;
constexpr std::uint8_t kReadRom = 0x33;

using Pad = std::array<std::uint8_t, 9>;

// The low byte comes first on the wire. The result is the raw pattern 0 to 65535 without a sign,
// so -0.5 °C on a DS18B20 compares as 0xFFF8, not as -8.
int Word(const Pad& pad) { return pad[0] | pad[1] << 8; }

// The CRC runs over all nine bytes, its own included, which leaves 0 exactly when byte 8 matches
// the eight before it.
bool CrcValid(const Pad& pad) { return Crc8(pad.data(), pad.size()) == 0; }

// The DS18S20 data sheet's extended-resolution formula, in 1/16 °C.
int ExtendedSixteenths(const Pad& pad) {
    // The cast brings the sign back: 0xFFEC becomes -20, where the plain int would be 65516.
    const auto raw = static_cast<std::int16_t>(Word(pad));
    const int tempRead = raw >> 1;  // the half-degree bit dropped, toward minus infinity
    // For 25.5 °C the word is 51, so tempRead is 25 and COUNT_REMAIN 4: 400 - 4 + 12 = 408 = 25.5
    // * 16. Byte 7 is the divisor and must not be 0, so a pad set raw with COUNT_PER_C 0 must not
    // come here.
    return tempRead * 16 - 4 + (pad[7] - pad[6]) * 16 / pad[7];
}

struct B20Case {
    const char* temp;
    // Sixteenths of a degree as an unsigned 16-bit pattern: 25.0625 * 16 = 401 = 0x0191, and
    // negative values are in two's complement.
    int word;
};

TEST(OwSimSensor, Ds18b20EncodesTemperaturesAsTheDataSheetTable) {
    const B20Case cases[] = {
        {"125", 0x07D0},      {"85", 0x0550},  {"25.0625", 0x0191}, {"10.125", 0x00A2},
        {"0.5", 0x0008},      {"0", 0x0000},   {"-0.5", 0xFFF8},    {"-10.125", 0xFF5E},
        {"-25.0625", 0xFE6F}, {"-55", 0xFC90},
    };
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temp);
        sim.Command(std::string("temp ") + c.temp);
        // A new temperature reaches the scratchpad only through a conversion, so each case
        // converts before it reads.
        const Pad pad = bus.ConvertAndReadScratchpad();
        EXPECT_EQ(Word(pad), c.word);
        EXPECT_EQ(pad[2], 0x4B);  // TH, TL and the 12-bit configuration of a new sensor
        EXPECT_EQ(pad[3], 0x46);
        EXPECT_EQ(pad[4], 0x7F);
        EXPECT_EQ(pad[5], 0xFF);
        // The byte tells a measured 85 degrees from the power-up value: after a conversion 0x0550
        // has a low nibble of 0 and gives 0x10, while power-up shows 0x0C.
        EXPECT_EQ(pad[6], 0x10 - (c.word & 0x0F));  // 0x0C only at power-up
        EXPECT_EQ(pad[7], 0x10);
        EXPECT_TRUE(CrcValid(pad));
    }
}

struct S20Case {
    const char* temp;
    int word;
    // It carries what the half-degree word loses: 25 and 25.0625 share the word 0x0032, but the
    // remainder goes from 12 to 11, one count for each sixteenth.
    int countRemain;
};

// The word is the temperature in half degrees, rounded to the nearest: -10.125 gives -20.25, hence
// -20 = 0xFFEC. Both type names must encode alike.
TEST(OwSimSensor, Ds18s20EncodesHalfDegreesWithCountRemain) {
    const S20Case cases[] = {
        {"25", 0x0032, 12}, {"25.5", 0x0033, 4}, {"25.0625", 0x0032, 11}, {"0.25", 0x0001, 8},
        {"0", 0x0000, 12},  {"-0.5", 0xFFFF, 4}, {"-25", 0xFFCE, 12},     {"-10.125", 0xFFEC, 14},
        {"85", 0x00AA, 12}, {"125", 0x00FA, 12}, {"-55", 0xFF92, 12},
    };
    for (const char* type : {"ds18s20", "ds1820"}) {
        OwSimProcess sim({"--type", type});
        PtyBusMaster bus(sim.SlavePath());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type) + " " + c.temp);
            sim.Command(std::string("temp ") + c.temp);
            const Pad pad = bus.ConvertAndReadScratchpad();
            EXPECT_EQ(Word(pad), c.word);
            EXPECT_EQ(pad[6], c.countRemain);
            EXPECT_EQ(pad[7], 16);
            // Every temperature in the table is a multiple of 1/16, so the product is whole and
            // the cast cuts nothing off, also below zero.
            EXPECT_EQ(ExtendedSixteenths(pad), static_cast<int>(std::stod(c.temp) * 16));
            EXPECT_EQ(pad[4], 0xFF);
            EXPECT_EQ(pad[5], 0xFF);
            EXPECT_TRUE(CrcValid(pad));
        }
    }
}

TEST(OwSimSensor, ScratchpadHolds85DegreesUntilTheFirstConversion) {
    // 85 degrees in each type's unit: 85 * 16 = 0x0550 and 85 * 2 = 0x00AA.
    const std::pair<const char*, int> cases[] = {{"ds18b20", 0x0550}, {"ds18s20", 0x00AA}};
    for (const auto& [type, word] : cases) {
        SCOPED_TRACE(type);
        OwSimProcess sim({"--type", type, "--temp", "-3"});
        PtyBusMaster bus(sim.SlavePath());
        const Pad pad = bus.ReadScratchpad();
        EXPECT_EQ(Word(pad), word);
        EXPECT_EQ(pad[6], 0x0C);
        EXPECT_TRUE(CrcValid(pad));
        EXPECT_NE(Word(bus.ConvertAndReadScratchpad()), word);
        // Two reads but one conversion: reading the scratchpad must not convert by itself.
        EXPECT_EQ(sim.Stats()["convert"], "1");
    }
}

struct ResolutionCase {
    const char* config;
    int word;  // -10.125 °C at that resolution
};

TEST(OwSimSensor, Ds18b20ResolutionDropsTheLowBits) {
    // -10.125 is 0xFF5E in full. 1F clears three low bits (0xFF58, -10.5) and 3F two (0xFF5C,
    // -10.25). 5F clears only bit 0, which is already 0, so it matches 7F.
    const ResolutionCase cases[] = {{"1F", 0xFF58}, {"3F", 0xFF5C}, {"5F", 0xFF5E}, {"7F", 0xFF5E}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        OwSimProcess sim({"--config", c.config, "--temp", "-10.125"});
        PtyBusMaster bus(sim.SlavePath());
        const Pad pad = bus.ConvertAndReadScratchpad();
        EXPECT_EQ(Word(pad), c.word);
        EXPECT_EQ(pad[4], std::stoi(c.config, nullptr, 16));
    }
}

TEST(OwSimSensor, Ds18b20WriteCopyAndRecallAreRecorded) {
    OwSimProcess sim({"--config", "1F"});
    PtyBusMaster bus(sim.SlavePath());
    // The three data bytes after the command are TH, TL and configuration, in that order.
    bus.SkipRomCommand(kWriteScratchpad);
    bus.WriteByte(0x55);
    bus.WriteByte(0x0A);
    bus.WriteByte(0xFF);  // only the resolution bits can be written
    Pad pad = bus.ReadScratchpad();
    EXPECT_EQ(pad[2], 0x55);
    EXPECT_EQ(pad[3], 0x0A);
    EXPECT_EQ(pad[4], 0x7F);
    EXPECT_TRUE(CrcValid(pad));
    auto stats = sim.Stats();
    EXPECT_EQ(stats["writes"], "1");
    EXPECT_EQ(stats["copies"], "0");
    EXPECT_EQ(stats["config"], "7F");
    // The write changed only the scratchpad; the EEPROM keeps the starting 1F until Copy
    // Scratchpad.
    EXPECT_EQ(stats["eeconfig"], "1F");

    bus.SkipRomCommand(kCopyScratchpad);
    // The map is a snapshot from before the copy, so it has to be fetched again.
    stats = sim.Stats();
    EXPECT_EQ(stats["copies"], "1");
    EXPECT_EQ(stats["eeth"], "55");
    EXPECT_EQ(stats["eetl"], "0A");
    EXPECT_EQ(stats["eeconfig"], "7F");

    // A later write that is not copied is undone by Recall E2.
    bus.SkipRomCommand(kWriteScratchpad);
    bus.WriteByte(0x11);
    bus.WriteByte(0x22);
    bus.WriteByte(0x1F);
    bus.SkipRomCommand(kRecallE2);
    EXPECT_EQ(*bus.Exchange(0xFF) & 1, 1) << "recall done";
    pad = bus.ReadScratchpad();
    EXPECT_EQ(pad[2], 0x55);
    EXPECT_EQ(pad[3], 0x0A);
    EXPECT_EQ(pad[4], 0x7F);
    EXPECT_EQ(sim.Stats()["recalls"], "1");
}

TEST(OwSimSensor, Ds18s20TakesTwoDataBytesAndLetsTheThirdPass) {
    OwSimProcess sim({"--type", "ds18s20"});
    PtyBusMaster bus(sim.SlavePath());
    bus.SkipRomCommand(kWriteScratchpad);
    bus.WriteByte(0x50);
    bus.WriteByte(0xF6);
    bus.WriteByte(0x00);  // the program always sends a third byte
    Pad pad = bus.ReadScratchpad();
    EXPECT_EQ(pad[2], 0x50);
    EXPECT_EQ(pad[3], 0xF6);
    // Still FF, not the 00 just sent: the third byte was not stored.
    EXPECT_EQ(pad[4], 0xFF);
    EXPECT_TRUE(CrcValid(pad));
    bus.SkipRomCommand(kCopyScratchpad);
    auto stats = sim.Stats();
    EXPECT_EQ(stats["copies"], "1");
    EXPECT_EQ(stats["eeth"], "50");
    EXPECT_EQ(stats["eetl"], "F6");
}

TEST(OwSimSensor, ConversionAndPowerSupplyReadAsDone) {
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    for (std::uint8_t command : {kConvertT, kReadPowerSupply}) {
        bus.SkipRomCommand(command);
        // A whole byte is read, so all eight slots must be 1, not just the first.
        EXPECT_EQ(bus.ReadByte(), 0xFF) << "1 = conversion done / external power";
    }
}

TEST(OwSimSensor, RawScratchpadIsReadAsSetAndSurvivesConversions) {
    OwSimProcess sim({"--type", "ds18s20"});
    PtyBusMaster bus(sim.SlavePath());
    sim.Command("scratch 32 00 4B 46 FF FF 0C 00");  // COUNT_PER_C 0; CRC computed
    Pad pad = bus.ConvertAndReadScratchpad();
    // Byte 8 is compared with itself here because the test does not know the computed CRC; the
    // check below covers it.
    EXPECT_EQ(pad, (Pad{0x32, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x00, pad[8]}));
    EXPECT_TRUE(CrcValid(pad));

    sim.Command("scratch 3200 4B46 FFFF 0C10 00");  // a wrong CRC is kept as given
    pad = bus.ConvertAndReadScratchpad();
    EXPECT_EQ(pad[7], 0x10);
    EXPECT_EQ(pad[8], 0x00);
    EXPECT_FALSE(CrcValid(pad));

    sim.Command("temp -25");  // the set temperature is converted again
    pad = bus.ConvertAndReadScratchpad();
    EXPECT_EQ(Word(pad), 0xFFCE);
    EXPECT_TRUE(CrcValid(pad));
}

TEST(OwSimSensor, CrcFaultCorruptsEveryNthRead) {
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    bus.ReadScratchpad();  // reads before the fault do not count toward N
    sim.Command("fault crc 3");
    std::vector<bool> valid;
    // Six reads with N = 3 pass the count twice, which shows that it starts over after a corrupted
    // read.
    for (int i = 0; i < 6; ++i) valid.push_back(CrcValid(bus.ReadScratchpad()));
    EXPECT_EQ(valid, (std::vector<bool>{true, true, false, true, true, false}));
    sim.Command("fault crc 1");
    EXPECT_FALSE(CrcValid(bus.ReadScratchpad()));
    sim.Command("fault none");
    EXPECT_TRUE(CrcValid(bus.ReadScratchpad()));
}

TEST(OwSimSensor, ResetRestartsAndUnknownCommandsSilenceTheSensor) {
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    bus.SkipRomCommand(0xBE);
    // Six of the nine bytes are still unsent. If the reset did not drop them, the Read ROM below
    // would get scratchpad bytes in place of the family code.
    bus.ReadBytes(3);  // a read cut short by a reset
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kReadRom);
    EXPECT_EQ(bus.ReadByte(), 0x28);

    bus.SkipRomCommand(0x99);  // no such function
    EXPECT_EQ(bus.ReadBytes(2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(0x77);  // no such ROM command
    // With the ROM command unknown, the sensor is not selected and must ignore even a valid Read
    // Scratchpad until the next reset.
    bus.WriteByte(0xBE);
    EXPECT_EQ(bus.ReadBytes(2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_TRUE(CrcValid(bus.ReadScratchpad()));
}

// A brown-out loses the conversion and the scratchpad written since power-up: the sensor
// comes back with 85 degrees and the alarm bytes of its EEPROM.
TEST(OwSimSensor, BrownOutFaultResetsTheSensorAtEveryNthConversion) {
    OwSimProcess sim({"--temp", "20"});
    PtyBusMaster bus(sim.SlavePath());
    sim.Command("fault brownout 2");
    // These alarm bytes are never copied to EEPROM, so the first brown-out must lose them; byte 2
    // is back at 4B below.
    bus.SkipRomCommand(kWriteScratchpad);
    bus.WriteByte(0x11);
    bus.WriteByte(0x22);
    bus.WriteByte(0x7F);
    std::vector<int> words;
    for (int i = 0; i < 4; ++i) words.push_back(Word(bus.ConvertAndReadScratchpad()));
    // Conversions 2 and 4 brown out and read 85 degrees (0x0550); 1 and 3 give 20 * 16 = 0x0140.
    EXPECT_EQ(words, (std::vector<int>{0x0140, 0x0550, 0x0140, 0x0550}));
    const Pad pad = bus.ReadScratchpad();
    EXPECT_EQ(pad[2], 0x4B);
    // The fourth conversion was a brown-out and nothing converted since, so the power-up value
    // still stands.
    EXPECT_EQ(pad[6], 0x0C);
    EXPECT_TRUE(CrcValid(pad));
    EXPECT_EQ(sim.Stats()["brownouts"], "2");
    sim.Command("fault brownout 1");
    EXPECT_EQ(Word(bus.ConvertAndReadScratchpad()), 0x0550);
    sim.Command("fault none");
    EXPECT_EQ(Word(bus.ConvertAndReadScratchpad()), 0x0140);
}

TEST(OwSimSensor, TypeCommandIsAPowerCycle) {
    OwSimProcess sim({"--temp", "20"});
    PtyBusMaster bus(sim.SlavePath());
    EXPECT_EQ(Word(bus.ConvertAndReadScratchpad()), 0x0140);
    sim.Command("type ds18s20");
    EXPECT_EQ(Word(bus.ReadScratchpad()), 0x00AA);
    // The set 20 degrees outlives the type change, now in half degrees: 20 * 2 = 0x0028.
    EXPECT_EQ(Word(bus.ConvertAndReadScratchpad()), 0x0028);
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(kReadRom);
    EXPECT_EQ(bus.ReadByte(), 0x10);
}

}  // namespace
}  // namespace qm52::test
