// SPDX-License-Identifier: GPL-3.0-or-later
// The saving dialog's rules: characters of the period edit, settling the period when the
// focus leaves the edit, the stored period, the changed-file test and the up-down's steps.
#include <gtest/gtest.h>

#include "dialogs/BoundUpDown.h"
#include "dialogs/SavingRules.h"

namespace qm52::dialogs {
namespace {

// Checks the dialog's rules as plain functions, without opening a window, so that edge values fit
// in tables. Settling, done when focus leaves the edit, corrects the period, while the number
// stored by OK is the typed one without correction. Stepping starts from the edit's text and uses
// the up-down's position only when that text is no number within the bounds.
TEST(SavingRules, StepAndMinimumFollowTheCycleLength) {
    EXPECT_EQ(PeriodStep(true), 1);
    EXPECT_EQ(PeriodStep(false), 2);
}

TEST(SavingRules, PeriodEditTakesDigitsAndControlCharacters) {
    for (const char32_t c : {U'0', U'5', U'9', U'\b', U'\r', char32_t(0x16) /* Ctrl+V */})
        EXPECT_TRUE(PeriodCharPasses(c)) << int(c);
    // The slash and the colon sit just before 0 and just after 9 in ASCII, so they catch a range
    // that is one too wide. The last character is a digit in Unicode, yet it is refused: only 0 to
    // 9 count.
    for (const char32_t c : {U'a', U'Z', U'-', U'+', U' ', U'.', U',', U'/', U':', U'é', U'٣'})
        EXPECT_FALSE(PeriodCharPasses(c)) << int(c);
}

struct SettleCase {
    const char* text;
    bool oneSecondCycle;
    const char* settled;
};

TEST(SavingRules, LeavingTheEditSettlesThePeriod) {
    // Without the one-second cycle odd numbers go down, 59 to 58, but 1 goes up to the minimum 2.
    // Text that is no number settles at the minimum.
    const SettleCase cases[] = {
        {"0", true, "1"},   {"0", false, "2"},   {"7", true, "7"},   {"7", false, "6"},
        {"1", false, "2"},  {"05", true, "5"},   {"99", true, "60"}, {"61", false, "60"},
        {"60", true, "60"}, {"59", false, "58"}, {"", true, "1"},    {"", false, "2"},
        {"x", true, "1"},   {"1", true, "1"},    {"2", false, "2"},
    };
    for (const SettleCase& c : cases)
        EXPECT_EQ(SettledPeriodText(c.text, c.oneSecondCycle), c.settled)
            << '"' << c.text << "\" one-second cycle=" << c.oneSecondCycle;
}

// No bounds apply here, so code that reads the stored period can meet 0 or a number above 60.
TEST(SavingRules, OkStoresTheTypedNumberUnchecked) {
    EXPECT_EQ(PeriodSaveFromText("0"), 0);
    EXPECT_EQ(PeriodSaveFromText("99"), 99);
    EXPECT_EQ(PeriodSaveFromText("7"), 7);
    EXPECT_EQ(PeriodSaveFromText("05"), 5);
    EXPECT_EQ(PeriodSaveFromText(""), 0);
}

TEST(SavingRules, FileChoiceChangesWithTheChoiceOrTheExactPath) {
    EXPECT_FALSE(FileChoiceChanged(0, 0, "/d/DATA/tempC.txt", "/d/DATA/tempC.txt"));
    EXPECT_TRUE(FileChoiceChanged(1, 0, "/d/DATA/tempC.txt", "/d/DATA/tempC.txt"));
    EXPECT_TRUE(FileChoiceChanged(0, 1, "/d/DATA/tempC.txt", "/d/DATA/tempC.txt"));
    // Letter case counts: TempC.txt and tempC.txt are two different paths.
    EXPECT_TRUE(FileChoiceChanged(1, 1, "/d/DATA/TempC.txt", "/d/DATA/tempC.txt"));
    EXPECT_TRUE(FileChoiceChanged(1, 1, "", "/x.txt"));
    EXPECT_FALSE(FileChoiceChanged(1, 1, "/tmp/Ж.txt", "/tmp/Ж.txt"));  // UTF-8 both ways
}

// The position is what the up-down holds itself, which may disagree with the text; the upper bound
// is PeriodMax for all rows.
struct StepCase {
    const char* text;
    int position, min, increment;
    widgets::UpDown::Button direction;
    int expected;
};

TEST(BoundUpDown, StepsFromTheEditTextWithinTheBounds) {
    constexpr auto Up = widgets::UpDown::Up;
    constexpr auto Down = widgets::UpDown::Down;
    // With 7 in the edit and position 4, Up gives 8, from the text. With 99, above the maximum, it
    // gives 6, from position 5. Text below the minimum, letters and an empty edit fall back to the
    // position too.
    const StepCase cases[] = {
        {"1", 1, 1, 1, Up, 2},   {"59", 59, 1, 1, Up, 60}, {"60", 60, 1, 1, Up, 60},
        {"1", 1, 1, 1, Down, 1}, {"2", 2, 2, 2, Up, 4},    {"58", 58, 2, 2, Up, 60},
        {"2", 2, 2, 2, Down, 2}, {"4", 4, 2, 2, Down, 2},  {"7", 4, 1, 1, Up, 8},
        {"99", 5, 1, 1, Up, 6},  {"0", 5, 1, 1, Down, 4},  {"x", 5, 1, 1, Down, 4},
        {"", 30, 1, 1, Up, 31},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(StepUpDown(c.text, c.position, c.min, PeriodMax, c.increment, c.direction),
                  c.expected)
            << '"' << c.text << "\" at " << c.position;
}

}  // namespace
}  // namespace qm52::dialogs
