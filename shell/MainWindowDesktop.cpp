// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the desktop: notices of alarms and sensor failures, their
// announcement to assistive technology, the alarm command, and the tray icon with its
// status.
#include <QCoreApplication>
#include <QDateTime>
#include <QTime>
#include <vector>

#include "alarm/CommandLine.h"
#include "bus/SensorIdentity.h"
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
    const notify::ClockTime now = Now();
    const std::vector<alarm::AlarmEvent> events = m_alarm->TakeEvents();
    // An announcement is the panel's description while what it tells of holds: an alarm or a
    // failure until it is over, news such as a recovery until the next reading.
    if (events.empty() && !state.AlarmOn && !state.SensorError) m_panelView->EndAnnouncement();
    for (const alarm::AlarmEvent& event : events) {
        const notify::Notice notice = notify::NoticeOf(event, now);
        const bool shown = notice.Action != notify::NoticeAction::Withdraw;
        if (shown)
            m_panelView->Announce(QString::fromStdString(notice.Summary + ". " + notice.Body));
        // A notice already on screen is withdrawn also when notifications were turned off.
        if (m_settings.Desktop.Notifications && !m_notifier)
            m_notifier = notify::MakeDesktopNotifier([this]() -> QSystemTrayIcon* {
                return m_tray && m_tray->IsVisible() ? &m_tray->Icon() : nullptr;
            });
        if (m_notifier && (m_settings.Desktop.Notifications || !shown)) m_notifier->Post(notice);
        RunAlarmCommand(event, notice, snapshot);
    }
    if (m_tray) m_tray->Show(notify::TrayStatusOf(state));
}

void MainWindow::RunAlarmCommand(const alarm::AlarmEvent& event, const notify::Notice& notice,
                                 const display::DisplaySnapshot& snapshot) {
    const alarm::AlarmSettings& settings = m_settings.Alarms;
    if (settings.Command.empty()) return;
    // The dialog takes only a usable line; one edited into QM.ini by hand may not be.
    const alarm::SplitLine line = alarm::SplitCommandLine(settings.Command);
    if (!line.Error.empty()) {
        qWarning("QM52 alarm command: not run: %s", line.Error.c_str());
        return;
    }
    if (!m_commands) m_commands = std::make_unique<alarm::CommandRunner>();
    alarm::EventSensor about{"", "demonstration"};
    if (m_measurement.SensorFound) {
        const bus::SensorIdentity& sensor = m_sensorPort.Sensor;
        about.Id = bus::RomCodeText(sensor.SerialHigh, sensor.SerialLow);
        const auto calibrations = m_measurement.Calibrations.Load();
        const auto named = calibrations.find(about.Id);
        about.Name = named != calibrations.end() && !named->second.Name.empty()
                         ? named->second.Name
                         : bus::SensorTypeName(sensor.SensorType);
    }
    const std::string time = QDateTime::currentDateTime()
                                 .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                                 .toString(Qt::ISODate)
                                 .toStdString();
    m_commands->Run(line.Words,
                    alarm::CommandEnvironment(event, about, snapshot.Alarm.LoL, snapshot.Alarm.HiL,
                                              time, notice.Summary, notice.Body),
                    settings.CommandTimeoutSeconds * 1000);
}

}  // namespace qm52::shell
