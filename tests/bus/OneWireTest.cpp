// The 1-Wire link on owsim's echoing adapter: presence, slots, budgets, line settings, CRC.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "bus/OneWire.h"
#include "measure/ProgramState.h"
#include "tests/bus/BusFixture.h"
#include "uartio/uartio.h"

namespace qm52::bus {
namespace {

using test::BusOnOwSim;
using test::LineSettingsOf;
using Clock = std::chrono::steady_clock;

std::uint8_t CrcOf(const std::vector<std::uint8_t>& bytes) {
    measure::Crc8 = 0;
    for (std::uint8_t b : bytes) Crc8Update(b);
    return measure::Crc8;
}

TEST(Crc8Update, DallasVectors) {
    EXPECT_EQ(CrcOf({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xA1);
    // A ROM code followed by its CRC byte leaves 0.
    EXPECT_EQ(CrcOf({0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0x12}), 0);
    EXPECT_EQ(CrcOf({0x28, 0xFF, 0x64, 0x1E, 0x0F, 0x00, 0x00}), 0x34);
    // What a held-low and an empty bus read as a scratchpad.
    EXPECT_EQ(CrcOf(std::vector<std::uint8_t>(8, 0x00)), 0x00);
    EXPECT_EQ(CrcOf(std::vector<std::uint8_t>(8, 0xFF)), 0xC9);
}

TEST(Crc8Update, ContinuesFromTheAccumulator) {
    CrcOf({'1', '2', '3', '4'});
    for (std::uint8_t b : {'5', '6', '7', '8', '9'}) Crc8Update(b);
    EXPECT_EQ(measure::Crc8, 0xA1);
}

class OneWireLink : public BusOnOwSim {};

TEST_F(OneWireLink, OpenLeavesTheLineAt9600WithTwoStopBits) {
    StartSim();
    const termios line = LineSettingsOf(Sim().SlavePath());
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & PARENB, 0u);
    EXPECT_EQ(measure::OpenPort, 0) << "a port opened by name has no number";
}

struct PresenceCase {
    const char* fault;
    bool presence;
};

void PrintTo(const PresenceCase& c, std::ostream* os) { *os << "fault " << c.fault; }

class Presence : public OneWireLink, public testing::WithParamInterface<PresenceCase> {};

TEST_P(Presence, EchoOtherThanTheResetByteIsPresence) {
    StartSim({"--fault", GetParam().fault});
    EXPECT_EQ(OWReset(), GetParam().presence);
    EXPECT_EQ(Counter("resets"), 1);
    // Whatever the echo, the bit slots that follow run at 115200 baud, one stop bit.
    const termios line = LineSettingsOf(Sim().SlavePath());
    EXPECT_EQ(cfgetospeed(&line), B115200);
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, Presence,
                         testing::Values(PresenceCase{"none", true}, PresenceCase{"empty", false},
                                         PresenceCase{"heldlow", true}));

TEST_F(OneWireLink, MissingAdapterGivesNoPresenceAfterTheBudget) {
    StartSim({"--fault", "noecho"});
    const auto start = Clock::now();
    EXPECT_FALSE(OWReset());
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    const termios line = LineSettingsOf(Sim().SlavePath());
    EXPECT_EQ(cfgetospeed(&line), B115200);
}

TEST_F(OneWireLink, WritesLeastSignificantBitFirstAndReadsTheAnswer) {
    // Read ROM only works when 0x33 arrives bit for bit in order; the answer is the ROM.
    StartSim({"--rom", "28FF641E0F0000"});
    ASSERT_TRUE(OWReset());
    OWWriteByte(0x33);
    std::vector<std::uint8_t> rom;
    for (int i = 0; i < 8; ++i) rom.push_back(OWReadByte());
    EXPECT_EQ(rom, (std::vector<std::uint8_t>{0x28, 0xFF, 0x64, 0x1E, 0x0F, 0x00, 0x00, 0x34}));
    EXPECT_EQ(Counter("slots"), 8 + 64);
    EXPECT_EQ(Counter("romreads"), 1);
}

TEST_F(OneWireLink, ReadOfAnUndrivenBusIsAllOnes) {
    StartSim({"--fault", "empty"});
    EXPECT_EQ(OWReadByte(), 0xFF);
    EXPECT_EQ(Counter("slots"), 8);
}

TEST_F(OneWireLink, ReadThatLosesItsFifthEchoGivesFF) {
    StartSim();
    ASSERT_TRUE(OWReset());
    OWWriteByte(0x33);
    // The family code 0x28 has its low four bits 1000: a partial byte would not be 0xFF.
    Sim().Command("fault lostecho 5");
    EXPECT_EQ(OWReadByte(), 0xFF);
    EXPECT_EQ(Counter("slots"), 8 + 5) << "the read stops at the lost slot";
}

TEST_F(OneWireLink, WriteThatLosesItsThirdEchoSendsThreeBits) {
    StartSim();
    Sim().Command("fault lostecho 3");
    const auto start = Clock::now();
    OWWriteByte(0xCC);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(Counter("slots"), 3);
    // The next byte starts afresh: eight slots, none lost.
    Sim().Command("fault none");
    OWWriteByte(0xCC);
    EXPECT_EQ(Counter("slots"), 3 + 8);
}

TEST_F(OneWireLink, AdapterThatGoesAwayEndsEachExchangeInItsBudget) {
    StartSim();
    StopSim();
    const auto start = Clock::now();
    EXPECT_FALSE(OWReset());
    EXPECT_EQ(OWReadByte(), 0xFF);
    OWWriteByte(0xCC);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(OneWireLink, WithoutAnOpenPortEveryExchangeRunsIntoItsBudget) {
    StartSim();
    PurgeCOM();
    CloseCOM();
    EXPECT_FALSE(OWReset());
    EXPECT_EQ(OWReadByte(), 0xFF);
    OWWriteByte(0x00);
    EXPECT_EQ(Counter("resets"), 0);
    EXPECT_EQ(Counter("slots"), 0);
}

}  // namespace
}  // namespace qm52::bus
