// SPDX-License-Identifier: GPL-3.0-or-later
// How long RxDataCOM and TxDataCOM wait under the stored time-outs, and that a line whose far
// end hangs up ends a read or write instead of hanging or spinning. Bounds are generous: a
// lower bound is the time-out itself, an upper bound leaves seconds of slack.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/uartio/PseudoTerminal.h"
#include "uartio/SerialRecords.h"
#include "uartio/uartio.h"

namespace qm52::uartio {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Measures how long single reads and writes on a pseudo-terminal take under given time-outs. The
// fixture opens the slave side as the library's port; a test stores time-outs with SetCOMTo, then
// Read times one RxDataCOM call while the master side supplies bytes, beforehand or from a helper
// thread. The first three SetCOMTo values govern reads: the interval between bytes, the time per
// byte and a constant, in milliseconds; the last is the constant for writes. The open port is
// library state outside the fixture object, so TearDown must close it before the next test opens
// its own.
constexpr auto kSlack = 3s;

struct ReadOutcome {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    Clock::duration elapsed{};
};

class PortTimeouts : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenCOM(m_pty.SlavePath().c_str()));
        ASSERT_TRUE(SetModCOM(115200, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 1, 1));
    }
    void TearDown() override {
        // The join comes first because the thread still sends through m_pty, and destroying a
        // joinable std::thread would terminate the program.
        if (m_sender.joinable()) m_sender.join();
        CloseCOM();
    }

    // Static, as the port is reached through free functions; the hang-up test can therefore run it
    // on another thread without capturing the fixture.
    static ReadOutcome Read(std::uint32_t count) {
        ReadOutcome outcome;
        outcome.bytes.resize(count);
        std::uint32_t got = 0xFFFF;
        const auto start = Clock::now();
        outcome.ok = RxDataCOM(outcome.bytes.data(), count, &got) != 0;
        outcome.elapsed = Clock::now() - start;
        outcome.bytes.resize(got);
        return outcome;
    }

    // Sends the bytes one at a time, the given pause before each.
    void SendLater(std::vector<std::uint8_t> bytes, std::chrono::milliseconds pause) {
        // Bytes and pause are captured by value because the thread outlives this call.
        m_sender = std::thread([this, bytes, pause] {
            for (std::uint8_t byte : bytes) {
                std::this_thread::sleep_for(pause);
                m_pty.Send({byte});
            }
        });
    }

    test::PseudoTerminal m_pty;
    std::thread m_sender;
};

TEST_F(PortTimeouts, ImmediateReadTakesWhatHasArrived) {
    // The maximum interval with zero totals means no waiting at all, and an empty result still
    // counts as success.
    ASSERT_TRUE(SetCOMTo(kMaxTimeout, 0, 0, 0, 0));
    ReadOutcome nothing = Read(8);
    EXPECT_TRUE(nothing.ok);
    EXPECT_TRUE(nothing.bytes.empty());
    EXPECT_LT(nothing.elapsed, kSlack);

    m_pty.Send({7, 8, 9});
    std::this_thread::sleep_for(100ms);  // let the bytes reach the port's queue
    const ReadOutcome some = Read(8);
    EXPECT_TRUE(some.ok);
    EXPECT_EQ(some.bytes, (std::vector<std::uint8_t>{7, 8, 9}));
}

TEST_F(PortTimeouts, TotalTimeoutEndsAShortRead) {
    ASSERT_TRUE(SetCOMTo(0, 100, 50, 0, 0));  // 3 bytes: 350 ms
    const ReadOutcome none = Read(3);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.bytes.empty());
    EXPECT_GE(none.elapsed, 350ms);
    EXPECT_LT(none.elapsed, 350ms + kSlack);

    m_pty.Send({1, 2});
    // Two of the three bytes are already there, yet the read lasts the full 3 * 100 + 50 ms: an
    // interval of 0 sets no limit on the gap between bytes.
    const ReadOutcome part = Read(3);
    EXPECT_TRUE(part.ok);
    EXPECT_EQ(part.bytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_GE(part.elapsed, 350ms);
}

TEST_F(PortTimeouts, IntervalTimeoutEndsTheReadAfterTheLastByte) {
    // Bytes 20 ms apart keep the read going; the quiet after the last one ends it long
    // before the total.
    ASSERT_TRUE(SetCOMTo(500, 0, 20000, 0, 0));
    SendLater({1, 2, 3, 4}, 20ms);
    const ReadOutcome outcome = Read(10);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_GE(outcome.elapsed, 500ms);
    EXPECT_LT(outcome.elapsed, 500ms + kSlack);
}

TEST_F(PortTimeouts, IntervalTimerStartsWithTheFirstByte) {
    // An interval counted from the start of the call would end this silent read after about 100 ms
    // instead of 600.
    ASSERT_TRUE(SetCOMTo(100, 0, 600, 0, 0));
    const ReadOutcome outcome = Read(4);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.bytes.empty());
    EXPECT_GE(outcome.elapsed, 600ms) << "no byte, so only the total ends the read";
}

TEST_F(PortTimeouts, WithoutTimeoutsAReadWaitsForEveryByte) {
    ASSERT_TRUE(SetCOMTo(0, 0, 0, 0, 0));
    SendLater({10, 20, 30}, 150ms);
    const ReadOutcome outcome = Read(3);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.bytes, (std::vector<std::uint8_t>{10, 20, 30}));
}

TEST_F(PortTimeouts, FirstBytesModeReturnsAsSoonAsSomethingCame) {
    // With interval and per-byte value both at the maximum, the constant alone limits the wait for
    // a first byte. Below, one byte out of four ends the read after about 50 ms, not 20 s.
    ASSERT_TRUE(SetCOMTo(kMaxTimeout, kMaxTimeout, 300, 0, 0));
    const ReadOutcome none = Read(4);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.bytes.empty());
    EXPECT_GE(none.elapsed, 300ms);

    ASSERT_TRUE(SetCOMTo(kMaxTimeout, kMaxTimeout, 20000, 0, 0));
    SendLater({0x99}, 50ms);
    const ReadOutcome one = Read(4);
    EXPECT_TRUE(one.ok);
    EXPECT_EQ(one.bytes, std::vector<std::uint8_t>{0x99});
    EXPECT_LT(one.elapsed, kSlack);
}

TEST_F(PortTimeouts, WriteTimeoutEndsAWriteNobodyTakes) {
    ASSERT_TRUE(SetCOMTo(kMaxTimeout, 0, 0, 0, 300));
    std::vector<std::uint8_t> lots(1 << 22, 0x55);  // far more than the line buffers
    std::uint32_t written = 0;
    const auto start = Clock::now();
    // Running out of time is reported as success with a short count, so callers have to compare
    // written with the size they asked for.
    EXPECT_TRUE(TxDataCOM(lots.data(), static_cast<std::uint32_t>(lots.size()), &written));
    const auto elapsed = Clock::now() - start;
    EXPECT_LT(written, lots.size());
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 300ms + kSlack);
    EXPECT_TRUE(PurgeCOM());
}

TEST_F(PortTimeouts, HangUpEndsReadsAndWrites) {
    ASSERT_TRUE(SetCOMTo(0, 0, 0, 0, 0));  // a read that would wait for ever
    auto pending = std::async(std::launch::async, [] { return Read(4); });
    // Gives the read time to start waiting, so that the hang-up meets a read in progress.
    std::this_thread::sleep_for(100ms);
    m_pty.CloseMaster();
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the read hangs";
    const ReadOutcome waiting = pending.get();
    EXPECT_FALSE(waiting.ok);
    EXPECT_TRUE(waiting.bytes.empty());

    ASSERT_TRUE(SetCOMTo(kMaxTimeout, 0, 0, 0, 0));
    // On a quiet line the same call succeeds with no bytes; the failure is what tells a hang-up
    // apart.
    const ReadOutcome immediate = Read(4);
    EXPECT_FALSE(immediate.ok);
    EXPECT_TRUE(immediate.bytes.empty());

    const std::uint8_t byte = 1;
    std::uint32_t written = 99;
    EXPECT_FALSE(TxDataCOM(&byte, 1, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(TxByteCOM(byte));
}

}  // namespace
}  // namespace qm52::uartio
