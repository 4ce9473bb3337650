// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's share of the settings: whether alarms and sensor failures are posted as
// desktop notifications and whether the tray icon is shown. GUI thread only.
#pragma once

namespace qm52::notify {

struct DesktopSettings {
    bool Notifications = true;
    bool TrayIcon = false;

    bool operator==(const DesktopSettings&) const = default;
};

}  // namespace qm52::notify
