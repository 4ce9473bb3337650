// SPDX-License-Identifier: GPL-3.0-or-later
// The [HISTORY] section: read with its limits, written only when it matters.
#include <gtest/gtest.h>

#include "settings/HistorySettingsIni.h"

namespace qm52::settings {
namespace {

TEST(HistorySettingsIniTest, ReadBackWithinTheirLimits) {
    struct Case {
        const char* text;
        HistorySettings expected;
        const char* saved;  // after storing what was read
    };
    const Case cases[] = {
        // Nothing there and the defaults: the file stays as it was.
        {"[GENERAL]\r\nAutoRun=0\r\n", {48, 3660}, "[GENERAL]\r\nAutoRun=0\r\n"},
        {"[HISTORY]\nRawHours=72\nMinuteDays=400\n",
         {72, 400},
         "[HISTORY]\nRawHours=72\nMinuteDays=400\n"},
        // Below the 48 hours the raw readings are always kept, above a century of minutes.
        {"[history]\nRawHours=1\nMinuteDays=99999\n",
         {48, 36600},
         "[history]\nRawHours=48\nMinuteDays=36600\n"},
        {"[HISTORY]\nRawHours=lots\n", {48, 3660}, "[HISTORY]\nRawHours=48\nMinuteDays=3660\n"},
        {"[HISTORY]\nMinuteDays=0\n", {48, 1}, "[HISTORY]\nMinuteDays=1\nRawHours=48\n"},
    };
    for (const Case& c : cases) {
        IniFile file(c.text);
        const HistorySettings read = LoadHistorySettings(file);
        EXPECT_EQ(read, c.expected) << c.text;
        StoreHistorySettings(file, read);
        EXPECT_EQ(file.Text(), c.saved) << c.text;
    }
}

TEST(HistorySettingsIniTest, AChangedSettingAddsTheSection) {
    IniFile file("[GENERAL]\r\nAutoRun=0\r\n");
    StoreHistorySettings(file, {96, 3660});
    EXPECT_EQ(file.Text(),
              "[GENERAL]\r\nAutoRun=0\r\n[HISTORY]\r\nRawHours=96\r\nMinuteDays=3660\r\n");
}

}  // namespace
}  // namespace qm52::settings
