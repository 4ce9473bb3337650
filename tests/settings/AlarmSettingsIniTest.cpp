// SPDX-License-Identifier: GPL-3.0-or-later
// The [ALARMS] section: read with defaults and repaired into range, written only once it
// differs from them or is there already, the command line read back as it was written.
#include <gtest/gtest.h>

#include <string>

#include "settings/AlarmSettingsIni.h"

namespace qm52::alarm {
namespace {

// INI text goes through LoadAlarmSettings and StoreAlarmSettings, and both the settings and the
// resulting text are checked. Load wraps the text in a temporary IniFile, so tests that also store
// keep a file object of their own. What is stored shows up in that object's Text.
AlarmSettings Load(const std::string& text) {
    return settings::LoadAlarmSettings(settings::IniFile(text));
}

TEST(AlarmSettingsIniTest, DefaultsLeaveTheFileAsItWas) {
    const std::string text = "[GENERAL]\r\nAutoRun=1\r\n[LEVELS]\r\nLoL=5\r\n";
    settings::IniFile file(text);
    const AlarmSettings loaded = settings::LoadAlarmSettings(file);
    EXPECT_EQ(loaded, AlarmSettings{});
    EXPECT_EQ(loaded.Timing.DelaySeconds, 0);
    EXPECT_EQ(loaded.Timing.Margin, 0.0L);
    EXPECT_EQ(loaded.CommandTimeoutSeconds, 30);
    settings::StoreAlarmSettings(file, loaded);
    EXPECT_EQ(file.Text(), text);
}

TEST(AlarmSettingsIniTest, ValuesAreReadAndBroughtIntoRange) {
    struct Case {
        const char* text;
        int delay;
        measure::Temp margin;
        int timeout;
    };
    // Numbers out of range move to the nearest limit, while text that is no number gives the
    // default: a timeout of 0 becomes 1, but "x" becomes 30. Section and key names ignore case.
    const Case cases[] = {
        {"[alarms]\ndelay=60\nmargin=0.5\ncommandtimeout=10\n", 60, 0.5L, 10},
        {"[ALARMS]\nDelay=-5\nMargin=-1\nCommandTimeout=0\n", 0, 0.0L, 1},
        {"[ALARMS]\nDelay=999999\nMargin=80\nCommandTimeout=99999\n", 86400, 50.0L, 3600},
        {"[ALARMS]\nDelay=soon\nMargin=nan\nCommandTimeout=x\n", 0, 0.0L, 30},
        {"[ALARMS]\nMargin=1,5\n", 0, 0.0L, 30},  // the decimal point is always '.'
    };
    for (const Case& c : cases) {
        const AlarmSettings s = Load(c.text);
        EXPECT_EQ(s.Timing.DelaySeconds, c.delay) << c.text;
        EXPECT_NEAR(static_cast<double>(s.Timing.Margin), static_cast<double>(c.margin), 1e-9)
            << c.text;
        EXPECT_EQ(s.CommandTimeoutSeconds, c.timeout) << c.text;
    }
}

TEST(AlarmSettingsIniTest, ChangedSettingsAreWrittenAndReadBackAsTheyWere) {
    settings::IniFile file("[GENERAL]\r\nAutoRun=0\r\n");
    AlarmSettings settings;
    settings.Timing = {120, 1.5L};
    // The blanks at both ends, the mixed quotes and the semicolon would be lost if the value were
    // trimmed, unquoted or cut at a comment on its way through the file.
    settings.Command = R"(  "/opt/my tools/alert" -s 'it''s "hot"' ; x )";
    settings.CommandTimeoutSeconds = 45;
    settings::StoreAlarmSettings(file, settings);
    // Loading from the text alone proves that the settings survive in what would be saved.
    EXPECT_EQ(Load(file.Text()), settings);
    EXPECT_NE(file.Text().find("[ALARMS]\r\nDelay=120\r\nMargin=1.5\r\n"), std::string::npos)
        << file.Text();
}

}  // namespace
}  // namespace qm52::alarm
