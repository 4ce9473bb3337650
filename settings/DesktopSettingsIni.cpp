// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DesktopSettingsIni.h"

#include <string_view>

namespace qm52::settings {

namespace {
// Carries two switches between the settings and one section. They are read as integers, so any
// non-zero number means on, and written as 1 or 0.
constexpr std::string_view Section = "DESKTOP";
constexpr std::string_view NotificationsKey = "Notifications";
constexpr std::string_view TrayIconKey = "TrayIcon";
}  // namespace

notify::DesktopSettings LoadDesktopSettings(const IniFile& file) {
    const notify::DesktopSettings defaults;
    // Filled by position: the order must stay the one DesktopSettings takes.
    return {file.ReadBool(Section, NotificationsKey, defaults.Notifications),
            file.ReadBool(Section, TrayIconKey, defaults.TrayIcon)};
}

void StoreDesktopSettings(IniFile& file, const notify::DesktopSettings& settings) {
    const bool present =
        file.ReadValue(Section, NotificationsKey) || file.ReadValue(Section, TrayIconKey);
    // Once either key exists, both are written, even at their defaults.
    if (settings == notify::DesktopSettings{} && !present) return;
    file.WriteBool(Section, NotificationsKey, settings.Notifications);
    file.WriteBool(Section, TrayIconKey, settings.TrayIcon);
}

}  // namespace qm52::settings
