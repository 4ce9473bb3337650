// SPDX-License-Identifier: GPL-3.0-or-later
// The notifier of this platform: freedesktop notifications on the session bus on Linux, the
// tray icon's balloon on Windows.
#pragma once

#include <memory>

#include "notify/qt/BalloonNotifier.h"

namespace qm52::notify {

// shownTray: the tray icon the user has on, for a balloon to show on.
std::unique_ptr<Notifier> MakeDesktopNotifier(BalloonNotifier::ShownTray shownTray);

}  // namespace qm52::notify
