// SPDX-License-Identifier: GPL-3.0-or-later
// The [DESKTOP] section: read with defaults, written only once it differs from them or is
// there already, other lines kept.
#include <gtest/gtest.h>

#include <string>

#include "notify/DesktopSettings.h"
#include "settings/DesktopSettingsIni.h"

namespace qm52::notify {
namespace {

class DesktopSettingsIniTest : public testing::Test {
  protected:
    // Loads the text into m_desktop and writes it back into it.
    std::string LoadAndStore(const std::string& text) {
        settings::IniFile file(text);
        m_desktop = settings::LoadDesktopSettings(file);
        settings::StoreDesktopSettings(file, m_desktop);
        return file.Text();
    }

    DesktopSettings m_desktop;
};

TEST_F(DesktopSettingsIniTest, DefaultsLeaveTheFileAsItWas) {
    const std::string text = "[GENERAL]\r\nAutoRun=1\r\n";
    EXPECT_EQ(LoadAndStore(text), text);
    EXPECT_TRUE(m_desktop.Notifications) << "notifications are on by default";
    EXPECT_FALSE(m_desktop.TrayIcon) << "the tray icon is off by default";
}

TEST_F(DesktopSettingsIniTest, ValuesAreReadAndASectionThatIsThereIsKept) {
    struct Case {
        const char* text;
        DesktopSettings expected;
        const char* saved;
    };
    const Case cases[] = {
        {"[desktop]\nnotifications=0\n",
         {false, false},
         "[desktop]\nnotifications=0\nTrayIcon=0\n"},  // a key keeps its spelling
        {"[DESKTOP]\nTrayIcon=1\n; mine\n",
         {true, true},
         "[DESKTOP]\nTrayIcon=1\nNotifications=1\n; mine\n"},
        // Defaults written back: the user's section stays a section.
        {"[DESKTOP]\nNotifications=1\n", {true, false}, "[DESKTOP]\nNotifications=1\nTrayIcon=0\n"},
        {"[DESKTOP]\nNotifications=maybe\nTrayIcon=2\n",
         {true, true},
         "[DESKTOP]\nNotifications=1\nTrayIcon=1\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadAndStore(c.text), c.saved) << c.text;
        EXPECT_EQ(m_desktop, c.expected) << c.text;
    }
}

TEST_F(DesktopSettingsIniTest, AChangedSettingAddsTheSection) {
    settings::IniFile file("[GENERAL]\r\nAutoRun=0\r\n");
    m_desktop.TrayIcon = true;
    settings::StoreDesktopSettings(file, m_desktop);
    EXPECT_EQ(file.Text(),
              "[GENERAL]\r\nAutoRun=0\r\n[DESKTOP]\r\nNotifications=1\r\nTrayIcon=1\r\n");
}

}  // namespace
}  // namespace qm52::notify
