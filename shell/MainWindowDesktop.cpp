// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the desktop: notices of alarms and sensor failures, their
// announcement to assistive technology, and the tray icon with its status.
#include <QCoreApplication>
#include <QTime>
#include <vector>

#include "display/Alarm.h"
#include "display/Display.h"
#include "display/PaintBox.h"
#include "notify/Notifier.h"
#include "notify/TrayStatus.h"
#include "notify/qt/DesktopNotifier.h"
#include "notify/qt/TrayIcon.h"
#include "shell/MainWindow.h"

namespace qm52::shell {

namespace {

notify::ClockTime Now() {
    const QTime now = QTime::currentTime();
    return {now.hour(), now.minute(), now.second()};
}

}  // namespace

void MainWindow::M_NotifyClick() {
    m_settings.Desktop.Notifications = !m_settings.Desktop.Notifications;
    ApplyDesktopSettings();
}

void MainWindow::M_TrayClick() {
    m_settings.Desktop.TrayIcon = !m_settings.Desktop.TrayIcon;
    ApplyDesktopSettings();
}

void MainWindow::ApplyDesktopSettings() {
    M_Notify->setChecked(m_settings.Desktop.Notifications);
    M_Tray->setChecked(m_settings.Desktop.TrayIcon);
    if (m_settings.Desktop.TrayIcon && !m_tray) {
        m_tray = std::make_unique<notify::TrayIcon>([this] { ToggleWindow(); });
        UpdateDisplay();  // the icon starts with the status of now
    }
    if (m_tray) m_tray->SetVisible(m_settings.Desktop.TrayIcon);
}

void MainWindow::ToggleWindow() {
    if (isVisible() && !isMinimized()) {
        hide();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::SetNotifier(std::unique_ptr<notify::Notifier> notifier) {
    m_notifier = std::move(notifier);
}

void MainWindow::FollowDisplay(const display::DisplaySnapshot& snapshot) {
    const notify::DisplayState state{
        measure::IsSampling(snapshot.ProcessState),
        snapshot.ProcessState == measure::ProcessRunning && snapshot.Samples.SampleCount > 0,
        snapshot.SensorError,
        m_alarm->IsOn(),
        snapshot.Samples.History[0].Reading,
        snapshot.Alarm.LoL,
        snapshot.Alarm.HiL};
    const std::vector<notify::Notice> notices = m_notices.Observe(state, Now());
    // An announcement is the panel's description while what it tells of holds: an alarm or a
    // failure until it is over, news such as a recovery until the next reading.
    if (notices.empty() && !state.AlarmOn && !state.SensorError) m_panelView->EndAnnouncement();
    for (const notify::Notice& notice : notices) {
        m_panelView->Announce(QString::fromStdString(notice.Summary + ". " + notice.Body));
        if (!m_settings.Desktop.Notifications) continue;
        if (!m_notifier)
            m_notifier = notify::MakeDesktopNotifier([this]() -> QSystemTrayIcon* {
                return m_tray && m_tray->IsVisible() ? &m_tray->Icon() : nullptr;
            });
        if (m_notifier) m_notifier->Post(notice);
    }
    if (m_tray) m_tray->Show(notify::TrayStatusOf(state));
}

}  // namespace qm52::shell
