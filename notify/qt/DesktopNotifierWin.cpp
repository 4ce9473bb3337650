// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/qt/DesktopNotifier.h"

namespace qm52::notify {

// Makes the balloon notifier and hands it the getter for the user's tray icon.
std::unique_ptr<Notifier> MakeDesktopNotifier(BalloonNotifier::ShownTray shownTray) {
    return std::make_unique<BalloonNotifier>(std::move(shownTray));
}

}  // namespace qm52::notify
