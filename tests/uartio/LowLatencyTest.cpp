// SPDX-License-Identifier: GPL-3.0-or-later
// The low-latency flag: on at open, the line's own setting back at close. A pseudo-terminal
// has no serial flags, so the decisions are checked on flag words, and the port's open and
// close on a pseudo-terminal with a stand-in driver that keeps the flags.
#include <gtest/gtest.h>
#include <linux/serial.h>

#include <optional>

#include "tests/uartio/PseudoTerminal.h"
#include "uartio/PosixBackend.h"
#include "uartio/uartio.h"

namespace qm52::uartio {
namespace {

constexpr int kLow = ASYNC_LOW_LATENCY;
constexpr int kOther = ASYNC_SKIP_TEST | ASYNC_SPD_HI;  // bits the library never touches

TEST(LowLatency, OpenTurnsItOnOnlyWhereItIsOff) {
    EXPECT_EQ(LowLatencyFlags(0), kLow);
    EXPECT_EQ(LowLatencyFlags(kOther), kOther | kLow);
    EXPECT_EQ(LowLatencyFlags(kLow), std::nullopt);
    EXPECT_EQ(LowLatencyFlags(kOther | kLow), std::nullopt);
}

TEST(LowLatency, CloseGivesBackTheLinesOwnSetting) {
    struct CloseCase {
        int own;      // the flags the line had before the open
        int current;  // the flags at the close
        std::optional<int> restored;
    };
    const CloseCase cases[] = {
        {0, kLow, 0},
        {kOther, kOther | kLow, kOther},
        // Another bit changed while the port was open stays as it is now.
        {0, kOther | kLow, kOther},
        // Low latency already off again (a driver that dropped it): nothing to write.
        {0, 0, std::nullopt},
        {kOther, kOther, std::nullopt},
    };
    for (const CloseCase& c : cases) {
        EXPECT_EQ(RestoredFlags(c.own, c.current), c.restored)
            << "own " << c.own << " current " << c.current;
    }
}

TEST(LowLatency, OpenedThenClosedLineEndsAsItWas) {
    for (const int own : {0, kOther}) {
        const auto opened = LowLatencyFlags(own);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(RestoredFlags(own, *opened), own);
    }
}

// A converter's driver as the port sees it: one flag word, and whether it accepts a change.
class StandInDriver : public testing::Test {
  protected:
    void SetUp() override {
        SetSerialFlagCalls({[this](int) { return std::optional<int>(flags); },
                            [this](int, int wanted) {
                                ++writes;
                                if (refuses) return false;
                                flags = wanted;
                                return true;
                            }});
    }
    void TearDown() override {
        CloseCOM();
        SetSerialFlagCalls({});
    }

    test::PseudoTerminal pty;
    int flags = 0;
    int writes = 0;
    bool refuses = false;
};

TEST_F(StandInDriver, CloseGivesTheLineItsOwnFlagsBack) {
    for (const int own : {0, kOther}) {
        flags = own;
        ASSERT_TRUE(OpenCOM(pty.SlavePath().c_str()));
        EXPECT_EQ(flags, own | kLow) << "open, own " << own;
        ASSERT_TRUE(CloseCOM());
        EXPECT_EQ(flags, own) << "closed, own " << own;
    }
}

TEST_F(StandInDriver, LineThatHadLowLatencyKeepsIt) {
    flags = kOther | kLow;
    ASSERT_TRUE(OpenCOM(pty.SlavePath().c_str()));
    ASSERT_TRUE(CloseCOM());
    EXPECT_EQ(flags, kOther | kLow);
    EXPECT_EQ(writes, 0);
}

TEST_F(StandInDriver, DriverThatRefusesIsLeftAlone) {
    refuses = true;
    ASSERT_TRUE(OpenCOM(pty.SlavePath().c_str())) << "the port works without low latency";
    ASSERT_TRUE(CloseCOM());
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(writes, 1) << "nothing to give back at close";
}

}  // namespace
}  // namespace qm52::uartio
