// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/qt/BalloonNotifier.h"

#include "display/Resources.h"

namespace qm52::notify {

namespace {
// The own icon outlives its balloon a little, so the balloon is not cut short.
constexpr int HideMarginMs = 1000;
}  // namespace

BalloonNotifier::BalloonNotifier(ShownTray shownTray, bool trayAvailable, int showMs,
                                 QObject* parent)
    : QObject(parent),
      m_shownTray(std::move(shownTray)),
      m_trayAvailable(trayAvailable),
      m_showMs(showMs) {
    m_ownIcon.setIcon(display::ProgramIcon());
    m_ownIcon.setToolTip(QStringLiteral("QM52"));
    m_hideOwnIcon.setSingleShot(true);
    connect(&m_hideOwnIcon, &QTimer::timeout, &m_ownIcon, &QSystemTrayIcon::hide);
    // A click on the balloon ends it; the icon that carried it has done its work too.
    connect(&m_ownIcon, &QSystemTrayIcon::messageClicked, &m_ownIcon, &QSystemTrayIcon::hide);
}

void BalloonNotifier::Post(const Notice& notice) {
    if (!m_trayAvailable) return;
    if (notice.Action == NoticeAction::Withdraw) {
        // Only the own icon's balloon can be taken away (with its icon); one on the user's
        // tray icon stays until it times out or the next replaces it.
        m_hideOwnIcon.stop();
        m_ownIcon.hide();
        return;
    }
    QSystemTrayIcon* icon = m_shownTray ? m_shownTray() : nullptr;
    if (icon != nullptr) {
        // Hiding the own icon takes an earlier balloon of it away: this one replaces it.
        m_hideOwnIcon.stop();
        m_ownIcon.hide();
    } else {
        icon = &m_ownIcon;
        m_ownIcon.show();
        m_hideOwnIcon.start(m_showMs + HideMarginMs);
    }
    icon->showMessage(QString::fromStdString(notice.Summary), QString::fromStdString(notice.Body),
                      display::ProgramIcon(), m_showMs);
}

}  // namespace qm52::notify
