// The low-latency flag: on at open, the line's own setting back at close. A pseudo-terminal
// has no serial flags, so the decisions are checked on flag words.
#include <gtest/gtest.h>
#include <linux/serial.h>

#include <optional>

#include "uartio/PosixBackend.h"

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

}  // namespace
}  // namespace qm52::uartio
