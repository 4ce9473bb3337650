// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the scale and level edits: the character filter, the commit of a typed
// text and the one-degree step, on the plain functions the main window calls.
#include <gtest/gtest.h>

#include "measure/TempFormat.h"
#include "shell/LimitEdit.h"

namespace qm52::shell {
namespace {

using measure::Temp;

TEST(LimitEditTest, FilterPassesDigitsSignPointAndControlCharacters) {
    for (char32_t c :
         {U'0', U'5', U'9', U'-', U'.', U'\b', U'\r', char32_t{1}, char32_t{22}, char32_t{31}})
        EXPECT_TRUE(LimitCharPasses(c)) << static_cast<int>(c);
    for (char32_t c :
         {U',', U'a', U'e', U'+', U' ', U'/', U':', char32_t{0}, char32_t{127}, U'\u0436'})
        EXPECT_FALSE(LimitCharPasses(c)) << static_cast<int>(c);
}

TEST(LimitEditTest, ParseCompletesPointsAndRejectsWhatIsNoNumber) {
    struct Case {
        const char* text;
        Temp number;
    };
    const Case cases[] = {
        {"30", 30.0L},
        {"5.", 5.0L},
        {".5", 0.5L},
        {".", 0.0L},
        {"-12.5", -12.5L},
        {"-.5", -0.5L},
        {"007", 7.0L},
        {"", measure::InvalidTemp},
        {"-", measure::InvalidTemp},
        {"1.2.", measure::InvalidTemp},
        {"..", measure::InvalidTemp},
        {"--1", measure::InvalidTemp},
        {"1-", measure::InvalidTemp},
        {"nan", measure::InvalidTemp},
        {"inf", measure::InvalidTemp},
        {"1e2", measure::InvalidTemp},
        {"2,5", measure::InvalidTemp},
        {" 5", measure::InvalidTemp},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLimitText(c.text), c.number) << c.text;
}

struct CommitCase {
    const char* text;
    Temp value;    // before
    Temp partner;  // the other value of the pair
    LimitRole role;
    Temp stored;  // after
    const char* shown;
};

TEST(LimitEditTest, CommitKeepsBoundsAndGapAndRoundsHalvesToEven) {
    const LimitRole lo = LimitRole::Low;
    const LimitRole hi = LimitRole::High;
    const CommitCase cases[] = {
        {"30", 125.0L, -55.0L, hi, 30.0L, "30.0"},     // typed and accepted
        {"126", 125.0L, -55.0L, hi, 125.0L, "125.0"},  // above the top: old value shown
        {"-56", -55.0L, 125.0L, lo, -55.0L, "-55.0"},  // below the bottom
        {"125", 100.0L, -55.0L, hi, 125.0L, "125.0"},  // both bounds inclusive
        {"-55", 10.0L, 125.0L, lo, -55.0L, "-55.0"},
        {"125", 10.0L, 124.0L, lo, 10.0L, "10.0"},     // in range but the gap fails
        {"29", -55.0L, 30.0L, lo, 29.0L, "29.0"},      // a gap of exactly 1
        {"29.5", -55.0L, 30.0L, lo, -55.0L, "-55.0"},  // a gap of 0.5
        {"30.5", 125.0L, 30.0L, hi, 125.0L, "125.0"},
        {"31", 125.0L, 30.0L, hi, 31.0L, "31.0"},
        {"22.25", 0.0L, 125.0L, lo, 22.2L, "22.2"},  // halves go to the even tenth
        {"22.75", 0.0L, 125.0L, lo, 22.8L, "22.8"},
        {"-0.05", 5.0L, 125.0L, lo, 0.0L, "0.0"},
        {"", 12.0L, 125.0L, lo, 12.0L, "12.0"},  // not a number: old value
        {"-", 12.0L, 125.0L, lo, 12.0L, "12.0"},
        {".", 12.0L, 125.0L, lo, 0.0L, "0.0"},  // a lone point is 0.0 ...
        {".", 12.0L, 0.5L, lo, 12.0L, "12.0"},  // ... unless the gap forbids it
        {"5.", 0.0L, 125.0L, lo, 5.0L, "5.0"},
        {".5", 0.0L, 125.0L, lo, 0.5L, "0.5"},
        {"1.2.3", 7.0L, 125.0L, lo, 7.0L, "7.0"},
    };
    for (const CommitCase& c : cases) {
        Temp value = c.value;
        const std::string shown = CommitLimit(c.text, value, c.partner, c.role);
        EXPECT_EQ(value, measure::RoundTenthsHalfEven(c.stored)) << '"' << c.text << '"';
        EXPECT_EQ(shown, c.shown) << '"' << c.text << '"';
    }
}

TEST(LimitEditTest, CommitJudgesTheGapOnTheNumberBeforeRounding) {
    // 29.04 would round to 29.0, a gap of exactly 1, but as typed the gap is 0.96.
    Temp value = -55.0L;
    EXPECT_EQ(CommitLimit("29.04", value, 30.0L, LimitRole::Low), "-55.0");
    EXPECT_EQ(value, -55.0L);
    // 124.96 lies within the bounds as typed and is stored rounded.
    value = 0.0L;
    EXPECT_EQ(CommitLimit("124.96", value, -55.0L, LimitRole::High), "125.0");
    EXPECT_EQ(value, 125.0L);
}

struct StepCase {
    const char* text;
    Temp value;
    Temp partner;
    LimitRole role;
    StepDirection direction;
    Temp stored;
    bool shown;
    const char* textAfter;
};

TEST(LimitEditTest, StepMovesOneDegreeWithinBoundsAndUndoesAClosedGap) {
    const LimitRole lo = LimitRole::Low;
    const LimitRole hi = LimitRole::High;
    const StepDirection up = StepDirection::Up;
    const StepDirection down = StepDirection::Down;
    const StepCase cases[] = {
        {"20.0", 20.0L, -55.0L, hi, up, 21.0L, true, "21.0"},
        {"20.0", 20.0L, 125.0L, lo, down, 19.0L, true, "19.0"},
        {"125.0", 125.0L, -55.0L, hi, up, 125.0L, true, "125.0"},    // at the top: shown
        {"-55.0", -55.0L, 125.0L, lo, down, -55.0L, true, "-55.0"},  // at the bottom
        {"29.0", 29.0L, 30.0L, lo, up, 29.0L, false, "29.0"},        // would close the gap
        {"31.0", 31.0L, 30.0L, hi, down, 31.0L, false, "31.0"},
        {"28.0", 28.0L, 30.0L, lo, up, 29.0L, true, "29.0"},       // gap of exactly 1 left
        {"124.5", 124.5L, -55.0L, hi, up, 125.0L, true, "125.0"},  // stops at the bound
        {"-54.5", -54.5L, 125.0L, lo, down, -55.0L, true, "-55.0"},
        {"40", 20.0L, -55.0L, hi, up, 41.0L, true, "41.0"},     // the text is committed first
        {"abc", 20.0L, -55.0L, hi, down, 19.0L, true, "19.0"},  // a bad text keeps the value
        {"29", 10.0L, 30.0L, lo, up, 29.0L, false, "29.0"},     // committed, then undone
    };
    for (const StepCase& c : cases) {
        Temp value = c.value;
        const StepOutcome outcome = StepLimit(c.text, value, c.partner, c.role, c.direction);
        EXPECT_EQ(value, c.stored) << c.text;
        EXPECT_EQ(outcome.shown, c.shown) << c.text;
        EXPECT_EQ(outcome.text, c.textAfter) << c.text;
    }
}

TEST(LimitEditTest, UndoneStepRestoresTheValueWithAFraction) {
    Temp value = 28.7L;
    const StepOutcome outcome = StepLimit("28.7", value, 29.2L, LimitRole::Low, StepDirection::Up);
    EXPECT_FALSE(outcome.shown);
    EXPECT_EQ(value, measure::RoundTenthsHalfEven(28.7L));
    EXPECT_EQ(outcome.text, "28.7");
}

}  // namespace
}  // namespace qm52::shell
