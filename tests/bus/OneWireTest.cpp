// SPDX-License-Identifier: GPL-3.0-or-later
// The 1-Wire link on owsim's echoing adapter: presence, slots, budgets, line settings, CRC.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "bus/Crc8.h"
#include "bus/OneWire.h"
#include "measure/MeasureTypes.h"
#include "tests/bus/BusFixture.h"
#include "uartio/uartio.h"

namespace qm52::bus {
namespace {

using test::BusOnOwSim;
using test::LineSettingsOf;
using Clock = std::chrono::steady_clock;

std::uint8_t CrcOf(const std::vector<std::uint8_t>& bytes) { return Crc8(bytes); }

TEST(Crc8, DallasVectors) {
    EXPECT_EQ(CrcOf({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xA1);
    // A ROM code followed by its CRC byte leaves 0.
    EXPECT_EQ(CrcOf({0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0x12}), 0);
    EXPECT_EQ(CrcOf({0x28, 0xFF, 0x64, 0x1E, 0x0F, 0x00, 0x00}), 0x34);
    // What a held-low and an empty bus read as a scratchpad.
    EXPECT_EQ(CrcOf(std::vector<std::uint8_t>(8, 0x00)), 0x00);
    EXPECT_EQ(CrcOf(std::vector<std::uint8_t>(8, 0xFF)), 0xC9);
}

TEST(Crc8, ContinuesFromAnEarlierCrc) {
    const std::vector<std::uint8_t> head{'1', '2', '3', '4'};
    const std::vector<std::uint8_t> tail{'5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc8(tail, Crc8(head)), 0xA1);
}

class OneWireLink : public BusOnOwSim {};

TEST_F(OneWireLink, OpenLeavesTheLineAt9600WithTwoStopBits) {
    StartSim();
    const termios line = LineSettingsOf(Sim().SlavePath());
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & PARENB, 0u);
    EXPECT_EQ(m_port.OpenPort, 0) << "a port opened by name has no number";
}

// A pseudo-terminal carries no baud rate, so only owsim under line timing sees the rate a
// reset goes out at: at the slot rate its pulse would be too short for the sensor.
TEST_F(OneWireLink, ResetsGoOutAt9600BetweenSlotsAt115200) {
    StartSim({"--line-timing"});
    EXPECT_TRUE(OWReset());
    constexpr std::uint8_t skipRom[] = {0xCC};
    EXPECT_TRUE(OWWriteBytes(skipRom));
    EXPECT_TRUE(OWReset());
    EXPECT_EQ(Counter("resets"), 2);
    EXPECT_EQ(Counter("offspeedresets"), 0);
}

struct PresenceCase {
    const char* fault;
    bool presence;
    ResetEcho echo;  // what ResetBus tells apart: a line held low is no presence pulse
};

void PrintTo(const PresenceCase& c, std::ostream* os) { *os << "fault " << c.fault; }

class Presence : public OneWireLink, public testing::WithParamInterface<PresenceCase> {};

TEST_P(Presence, EchoOtherThanTheResetByteIsPresence) {
    StartSim({"--fault", GetParam().fault});
    EXPECT_EQ(OWReset(), GetParam().presence);
    EXPECT_EQ(ResetBus(), GetParam().echo);
    EXPECT_EQ(Counter("resets"), 2);
    // Whatever the echo, the bit slots that follow run at 115200 baud, one stop bit.
    const termios line = LineSettingsOf(Sim().SlavePath());
    EXPECT_EQ(cfgetospeed(&line), B115200);
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, Presence,
                         testing::Values(PresenceCase{"none", true, ResetEcho::Presence},
                                         PresenceCase{"empty", false, ResetEcho::Empty},
                                         PresenceCase{"heldlow", true, ResetEcho::Short},
                                         PresenceCase{"noecho", false, ResetEcho::None}));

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
    EXPECT_EQ(Counter("slots"), 8 + 8) << "the byte's eight slots went out as one burst";
}

TEST_F(OneWireLink, WriteThatLosesItsThirdEchoStillSendsAllEightSlots) {
    StartSim();
    Sim().Command("fault lostecho 3");
    const auto start = Clock::now();
    OWWriteByte(0xCC);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50)) << "waited for the echo";
    EXPECT_EQ(Counter("slots"), 8);
    const std::uint8_t twoBytes[] = {0xCC, 0x44};
    EXPECT_FALSE(OWWriteBytes(twoBytes)) << "the block write tells of the lost echoes";
    Sim().Command("fault none");
    EXPECT_TRUE(OWWriteBytes(twoBytes));
    EXPECT_EQ(Counter("slots"), 8 + 16 + 16);
    EXPECT_FALSE(PortLost()) << "a missing echo is no lost line";
}

TEST_F(OneWireLink, ReadRomAndItsEightBytesAsOneBurst) {
    StartSim({"--rom", "28FF641E0F0000"});
    ASSERT_TRUE(OWReset());
    const std::uint8_t readRom[] = {0x33};
    std::vector<std::uint8_t> rom(8);
    ASSERT_TRUE(OWWriteThenRead(readRom, rom));
    EXPECT_EQ(rom, (std::vector<std::uint8_t>{0x28, 0xFF, 0x64, 0x1E, 0x0F, 0x00, 0x00, 0x34}));
    // One lost echo anywhere leaves every byte unknown: 0xFF, never shifted bits.
    ASSERT_TRUE(OWReset());
    Sim().Command("fault lostecho 2");
    EXPECT_FALSE(OWWriteThenRead(readRom, rom));
    EXPECT_EQ(rom, std::vector<std::uint8_t>(8, 0xFF));
    EXPECT_EQ(Counter("romreads"), 2) << "the command itself reached the sensor";
}

TEST_F(OneWireLink, BurstsShorterAndLongerThanAScratchpadReadCarryEverySlot) {
    // Past the ROM nobody drives the bus: the extra bytes read 0xFF. 19 bytes are the longest
    // burst the sensor commands send; the runs around that length must all go out whole.
    StartSim({"--rom", "28FF641E0F0000"});
    const std::vector<std::uint8_t> romCode{0x28, 0xFF, 0x64, 0x1E, 0x0F, 0x00, 0x00, 0x34};
    const std::uint8_t readRom[] = {0x33};
    int slots = 0;
    for (const std::size_t answerBytes :
         {std::size_t{8}, std::size_t{18}, std::size_t{19}, std::size_t{30}}) {
        SCOPED_TRACE(answerBytes);
        ASSERT_TRUE(OWReset());
        std::vector<std::uint8_t> answer(answerBytes, 0);
        ASSERT_TRUE(OWWriteThenRead(readRom, answer));
        std::vector<std::uint8_t> expected = romCode;
        expected.resize(answerBytes, 0xFF);
        EXPECT_EQ(answer, expected);
        slots += static_cast<int>(8 * (1 + answerBytes));
        EXPECT_EQ(Counter("slots"), slots);
    }
}

// CPU time of this thread: the echo wait sleeps in the kernel, it never polls.
std::chrono::microseconds ThreadCpu() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

TEST_F(OneWireLink, MissingEchoesAreWaitedForAsleep) {
    StartSim({"--fault", "noecho"});
    const auto cpuBefore = ThreadCpu();
    const auto start = Clock::now();
    EXPECT_FALSE(OWReset());
    const std::uint8_t convert[] = {0xCC, 0x44};
    EXPECT_FALSE(OWWriteBytes(convert));
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(50 + 2 * 50)) << "a budget per byte";
    EXPECT_LT(ThreadCpu() - cpuBefore, std::chrono::milliseconds(25));
    EXPECT_FALSE(PortLost());
}

TEST_F(OneWireLink, AdapterThatGoesAwayIsALostPortAtOnce) {
    StartSim();
    ASSERT_TRUE(OWReset());
    EXPECT_FALSE(PortLost());
    StopSim();
    const auto cpuBefore = ThreadCpu();
    const auto start = Clock::now();
    EXPECT_FALSE(OWReset());
    EXPECT_TRUE(PortLost());
    // Every later exchange on the dead line ends at once too.
    EXPECT_EQ(OWReadByte(), 0xFF);
    const std::uint8_t convert[] = {0xCC, 0x44};
    EXPECT_FALSE(OWWriteBytes(convert));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50)) << "within one byte's budget";
    EXPECT_LT(ThreadCpu() - cpuBefore, std::chrono::milliseconds(25));
    EXPECT_TRUE(PortLost());
}

TEST_F(OneWireLink, WithoutAnOpenPortEveryExchangeFails) {
    StartSim();
    PurgeCOM();
    CloseCOM();
    EXPECT_FALSE(OWReset());
    EXPECT_EQ(OWReadByte(), 0xFF);
    OWWriteByte(0x00);
    EXPECT_EQ(Counter("resets"), 0);
    EXPECT_EQ(Counter("slots"), 0);
    EXPECT_TRUE(PortLost()) << "nothing to talk to: reopening is the remedy";
}

}  // namespace
}  // namespace qm52::bus
