// SPDX-License-Identifier: GPL-3.0-or-later
// owsim as the hardware around the sensor: the UART's line time at the rate the master set
// and a USB converter's latency timer. Only lower bounds are asserted where time is judged,
// so that a loaded machine cannot make a test fail.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/OwSimProcess.h"
#include "tests/tools/PtyBusMaster.h"

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kResetByte = 0xF0;
constexpr std::uint8_t kPresenceEcho = 0xE0;
constexpr double kBitsPerByte = 10;

Clock::duration LineTime(int bytes, long baud) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(bytes * kBitsPerByte / baud));
}

// Every echo, with the time it arrived.
std::vector<std::pair<std::uint8_t, Clock::time_point>> Flatten(
    const std::vector<Arrival>& arrivals) {
    std::vector<std::pair<std::uint8_t, Clock::time_point>> echoes;
    for (const Arrival& arrival : arrivals) {
        for (std::uint8_t echo : arrival.echoes) echoes.emplace_back(echo, arrival.time);
    }
    return echoes;
}

struct LineCase {
    const char* what;
    speed_t rate;
    long baud;
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> echoes;
};

TEST(OwSimLineTiming, EachByteTakesTenBitTimesAtTheRateTheMasterSet) {
    const LineCase cases[] = {
        {"a byte of read slots at 115200",
         B115200,
         115200,
         ReadSlots(8),
         {0xFE, 0xFE, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFE}},  // Read ROM's family 0x28
        {"slots at 9600",
         B9600,
         9600,
         ReadSlots(8),
         {0xFE, 0xFF, 0xFE, 0xFE, 0xFE, 0xFF, 0xFE, 0xFF}},  // the serial number's 0xA2
        {"a reset at 9600", B9600, 9600, {kResetByte}, {kPresenceEcho}},
        {"a reset and slots at 1200",
         B1200,
         1200,
         {kResetByte, 0xFF, 0xFF, 0x00},
         {kPresenceEcho, 0xFF, 0xFF, 0x00}},
    };
    OwSimProcess sim({"--line-timing"});
    PtyBusMaster bus(sim.SlavePath());
    bus.SetBaud(B9600);  // a reset at a faster rate would be too short
    ASSERT_TRUE(bus.Presence());
    bus.WriteByte(0x33);  // Read ROM: the read slots that follow carry the ROM
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bus.SetBaud(c.rate);
        const Clock::time_point sent = Clock::now();
        const auto echoes = Flatten(bus.Burst(c.sent));
        ASSERT_EQ(echoes.size(), c.echoes.size());
        for (std::size_t i = 0; i < echoes.size(); ++i) {
            EXPECT_EQ(echoes[i].first, c.echoes[i]) << "byte " << i;
            // Bytes sent back to back queue on the line: byte i ends after i + 1 byte times.
            EXPECT_GE(echoes[i].second - sent, LineTime(static_cast<int>(i) + 1, c.baud))
                << "byte " << i;
        }
    }
}

struct LatencyCase {
    const char* what;
    std::vector<std::string> args;
    Clock::duration atLeast;
};

// A pseudo-terminal has no baud rate of its own, so only under line timing can owsim see
// the rate a reset came at; a faster one makes a pulse too short for a reset.
TEST(OwSimLineTiming, ResetAtAnotherRateThan9600IsCountedAndTooShortOneResetsNothing) {
    struct ResetCase {
        const char* what;
        speed_t rate;
        std::uint8_t echo;
        int offSpeed;  // the counter after this reset
    };
    const ResetCase cases[] = {
        {"at 9600: presence", B9600, kPresenceEcho, 0},
        {"at 115200: too short", B115200, kResetByte, 1},
        {"at 19200: too short", B19200, kResetByte, 2},
        {"at 1200: long enough, still counted", B1200, kPresenceEcho, 3},
    };
    OwSimProcess sim({"--line-timing"});
    PtyBusMaster bus(sim.SlavePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string resetsBefore = sim.Stats()["resets"];
        bus.SetBaud(c.rate);
        const auto echoes = Flatten(bus.Burst({kResetByte}));
        ASSERT_EQ(echoes.size(), 1u);
        EXPECT_EQ(echoes[0].first, c.echo);
        auto stats = sim.Stats();
        EXPECT_EQ(stats["offspeedresets"], std::to_string(c.offSpeed));
        const bool reset = c.echo == kPresenceEcho;
        EXPECT_EQ(std::stol(stats["resets"]), std::stol(resetsBefore) + (reset ? 1 : 0));
    }
}

TEST(OwSimLatency, EchoesOfABurstReachTheHostTogetherWhenTheTimerRunsOut) {
    const LatencyCase cases[] = {
        {"16 ms", {"--latency", "16"}, 16ms},
        {"16 ms behind the line", {"--latency", "16", "--line-timing"}, 16ms + LineTime(1, 115200)},
        {"50 ms", {"--latency", "50"}, 50ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwSimProcess sim(c.args);
        PtyBusMaster bus(sim.SlavePath());
        bus.SetBaud(B115200);
        const Clock::time_point sent = Clock::now();
        const auto arrivals = bus.Burst(ReadSlots(8));
        ASSERT_EQ(arrivals.size(), 1u) << "the eight echoes arrive in one piece";
        EXPECT_EQ(arrivals[0].echoes, ReadSlots(8)) << "an idle sensor leaves read slots high";
        EXPECT_GE(arrivals[0].time - sent, c.atLeast);
    }
}

TEST(OwSimLatency, TheFirstEchoIntoAnEmptyBufferStartsTheTimer) {
    constexpr auto kLatency = 200ms;
    constexpr auto kGap = 20ms;  // well inside the latency, even on a loaded machine
    OwSimProcess sim({"--latency", "200"});
    PtyBusMaster bus(sim.SlavePath());

    Clock::time_point sent = Clock::now();
    auto arrivals = bus.Burst({0xFF});
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_GE(arrivals[0].time - sent, kLatency);

    // The buffer is empty again: the next echo starts a new timer, and an echo that comes
    // while it runs joins it.
    sent = Clock::now();
    bus.Send({0xFF});
    std::this_thread::sleep_for(kGap);
    bus.Send({0x00});
    arrivals = bus.Collect(2);
    ASSERT_EQ(arrivals.size(), 1u) << "both echoes arrive in one piece";
    EXPECT_EQ(arrivals[0].echoes, (std::vector<std::uint8_t>{0xFF, 0x00}));
    EXPECT_GE(arrivals[0].time - sent, kLatency);
}

TEST(OwSimTimingControl, CommandsSwitchLineTimingAndLatency) {
    OwSimProcess sim;
    PtyBusMaster bus(sim.SlavePath());
    bus.SetBaud(B1200);
    sim.Command("timing line on");
    Clock::time_point sent = Clock::now();
    auto echoes = Flatten(bus.Burst(ReadSlots(4)));
    ASSERT_EQ(echoes.size(), 4u);
    EXPECT_GE(echoes.back().second - sent, LineTime(4, 1200));

    sim.Command("latency 50");
    sent = Clock::now();
    echoes = Flatten(bus.Burst(ReadSlots(1)));
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_GE(echoes.back().second - sent, 50ms + LineTime(1, 1200));

    sim.Command("latency 0");
    sim.Command("timing line off");
    bus.SetBaud(B50);
    sent = Clock::now();
    echoes = Flatten(bus.Burst(ReadSlots(10)));
    ASSERT_EQ(echoes.size(), 10u);
    EXPECT_LT(echoes.back().second - sent, LineTime(10, 50) / 2)
        << "ten bytes would take 2 s on a timed line at 50 baud";
}

TEST(OwSimLatency, AnEchoStillInTheBufferWhenThePortClosesIsDropped) {
    constexpr auto kLatency = 250ms;
    constexpr auto kPoll = 2ms;
    OwSimProcess sim({"--latency", "250"});
    {
        PtyBusMaster first(sim.SlavePath());
        first.Send({0xFF});
        while (sim.Stats()["slots"] != "1") std::this_thread::sleep_for(kPoll);
    }  // closed while owsim holds the echo back
    std::this_thread::sleep_for(kLatency + 50ms);
    PtyBusMaster next(sim.SlavePath());
    EXPECT_EQ(next.Exchange(0x00), std::optional<std::uint8_t>(0x00))
        << "the echo for the closed port came first";
}

}  // namespace
}  // namespace qm52::test
