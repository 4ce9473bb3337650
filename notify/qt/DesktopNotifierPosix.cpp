// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/qt/DBusNotifier.h"
#include "notify/qt/DesktopNotifier.h"

namespace qm52::notify {

// Makes the notifier that posts on the session bus, which needs no tray icon.
std::unique_ptr<Notifier> MakeDesktopNotifier(BalloonNotifier::ShownTray) {
    return std::make_unique<DBusNotifier>();
}

}  // namespace qm52::notify
