// SPDX-License-Identifier: GPL-3.0-or-later
// Notices as the tray icon's balloon, where the desktop has no notification service but a
// tray (Windows). The balloon shows on the tray icon the user has turned on; without it, on
// an icon of the notifier's own (the program's), shown only while its balloon is up. A new
// notice replaces the balloon still shown, so nothing piles up. Nothing here waits.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

#include "notify/Notifier.h"

namespace qm52::notify {

class BalloonNotifier : public QObject, public Notifier {
    Q_OBJECT
  public:
    // The tray icon the user has on, or null.
    using ShownTray = std::function<QSystemTrayIcon*()>;
    static constexpr int DefaultShowMs = 10000;

    // Without a tray on the desktop (trayAvailable false) nothing is shown.
    explicit BalloonNotifier(ShownTray shownTray,
                             bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable(),
                             int showMs = DefaultShowMs, QObject* parent = nullptr);

    void Post(const Notice& notice) override;
    const QSystemTrayIcon& OwnIcon() const { return m_ownIcon; }

  private:
    ShownTray m_shownTray;
    bool m_trayAvailable;
    int m_showMs;
    QSystemTrayIcon m_ownIcon;
    QTimer m_hideOwnIcon;
};

}  // namespace qm52::notify
