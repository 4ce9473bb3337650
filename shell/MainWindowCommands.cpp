// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: creation, the first activation, Start and Stop with their
// waits, the port choice, the option toggles, bringing the window forward and the close.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "bus/OneWire.h"
#include "bus/SensorCommands.h"
#include "bus/SensorIdentity.h"
#include "display/Alarm.h"
#include "display/ValuePanel.h"
#include "measure/DataFiles.h"
#include "measure/TempFormat.h"
#include "measure/qt/ReadTemp.h"
#include "notify/qt/TrayIcon.h"
#include "platform/ProgramFolders.h"
#include "platform/qt/GuiCall.h"
#include "settings/Settings.h"
#include "shell/HelpText.h"
#include "shell/HistoryKeeper.h"
#include "shell/MainWindow.h"
#include "shell/SettingsInformationRecord.h"

namespace qm52::shell {

namespace {

const QString Caption = QStringLiteral("Gradix v2.0F");
const QString StartCaption = QStringLiteral("&Start");
const QString StopCaption = QStringLiteral("&Stop");
const QString DemoQuestion = QStringLiteral("Sensor not found.\r\r\nStart demo process?");
const QString QuestionCaption = QStringLiteral("Question");

constexpr int ModalRetryMs = 50;  // a modal dialog asked to close gets this long per turn

constexpr const char* ProgramName = "QM52";  // leads its messages on standard error

}  // namespace

void MainWindow::FormCreate() {
    m_created = true;
    setWindowTitle(Caption);
    // Linux window managers own the system menu: the Info menu leads to About there.
    platform::FolderEnvironment environment = platform::SystemFolderEnvironment();
    if (!m_programFolder.empty()) environment.programFolder = m_programFolder;
    m_folders = platform::ChooseFolders(environment);
    std::fputs(FolderRefusalNotice(m_folders).c_str(), stderr);
    // A folder that cannot be made shows up as the settings or export failure it causes.
    platform::MakeUserFolders(m_folders);
    platform::MakePortsFolder(m_folders);  // only a help for the user: failing costs nothing

    m_settings = settings::LoadSettings(m_folders.settings, m_measurement);
    m_history = std::make_unique<HistoryKeeper>(m_folders.data, m_settings.History);
    ControlT->setChecked(m_settings.ControlT);
    AutoScale->setChecked(m_settings.AutoScale);
    m_valuePanel.SetFontColor(m_settings.TempValueColor);
    m_feeds->Apply();  // what cannot start is logged; the feeds dialog shows it too

    ScaleHighEdit->setText(QString::fromStdString(measure::FormatTemp(m_settings.HiT)));
    ScaleLowEdit->setText(QString::fromStdString(measure::FormatTemp(m_settings.LoT)));
    LevelHighEdit->setText(QString::fromStdString(measure::FormatTemp(m_measurement.HiL)));
    LevelLowEdit->setText(QString::fromStdString(measure::FormatTemp(m_measurement.LoL)));

    ColourLevelLabels();

    M_AlarmSound->setChecked(m_settings.SignalUse);
    M_AutoRun->setChecked(m_settings.AutoRun);
    ApplyDesktopSettings();

    ControlTClick();
    AutoScaleClick();

    // A port that does not exist, that another program holds or that is the console stays
    // greyed for the whole run.
    for (std::uint8_t n = 1; n <= PortCount; ++n) PortAction(n)->setEnabled(bus::PortAvailable(n));
    ShowPortDevices();

    UpdateDisplay();

    // A failure ends the program here.
    if (m_measurement.Save) measure::OpenDataFiles(m_folders.data, m_settings.ExportFile);
}

void MainWindow::FormActivate() {
    if (m_closeRequested) return;
    RunSensorSearch();
    if (m_closeRequested) return;
    if (m_settings.AutoRun) StartStopClick();
}

void MainWindow::RunSensorSearch() {
    m_sensorSearch(this);
    ShowPortChecks();
}

void MainWindow::StartStopClick() {
    // While a wait for the thread's end runs, the old thread may still be in its last
    // cycle: neither a new thread nor a second wait may start then.
    if (m_waiting) return;
    if (m_measurement.ProcessState == measure::ProcessStopped)
        Start();
    else
        Stop();
}

void MainWindow::Start() {
    if (!m_measurement.SensorFound) RunSensorSearch();
    if (m_closeRequested) return;
    if (!m_measurement.SensorFound &&
        QMessageBox::question(this, QuestionCaption, DemoQuestion,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (m_closeRequested) return;

    M_Reset->setEnabled(false);
    M_Port->setEnabled(false);
    m_measurement.SaveCounter = m_measurement.PeriodSave.load();
    m_samplingThread = measure::ReadTemp::Start(
        this, m_measurement, m_sensorPort, [this] { UpdateDisplay(); }, m_samplingTiming,
        m_history ? m_history->RecordHook(bus::RomCodeText(m_sensorPort.Sensor.SerialHigh,
                                                           m_sensorPort.Sensor.SerialLow))
                  : nullptr);
    SetStartStopCaption(StopCaption);
    // The thread's first act is a redraw on this thread, so it cannot reach the bus before
    // this handler has returned.
    const std::uint8_t sensorType = m_sensorPort.Sensor.SensorType;
    if (sensorType == bus::SensorDS18B20) bus::EnsureTwelveBitResolution(sensorType);
    m_measurement.ProcessState = measure::ProcessStarting;
}

void MainWindow::Stop() {
    SetStartStopCaption(StartCaption);
    m_alarm->StopAlarm();
    WaitForSamplingEnd();
    m_measurement.ProcessState = measure::ProcessStopped;
    // The port menu opens only now: a search must not share the bus with the thread's
    // last cycle.
    M_Port->setEnabled(true);
    M_Reset->setEnabled(true);
    UpdateDisplay();  // the feeds follow: no current reading, the alarm off
    if (m_closePending) {
        m_closePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::WaitForSamplingEnd() {
    m_waiting = true;
    StartButton->setEnabled(false);
    M_StartStop->setEnabled(false);
    // A thread that already ended on its own (state 3) is not asked again: waiting for a
    // new 3 would never end.
    if (m_measurement.ProcessState.exchange(measure::ProcessStopped) == measure::ProcessFinished)
        m_measurement.ProcessState = measure::ProcessFinished;
    const auto ended = [this] { return m_measurement.ProcessState == measure::ProcessFinished; };
    if (m_displayLost)
        platform::WaitRunningGuiWork(ended);  // the thread's hand-overs still need the GUI thread
    else
        platform::WaitProcessingMessages(ended, platform::WaitCursor::Hourglass);
    StartButton->setEnabled(true);
    M_StartStop->setEnabled(true);
    m_waiting = false;
}

void MainWindow::SelectPort(std::uint8_t port) {
    if (!m_waiting && m_measurement.ProcessState == measure::ProcessStopped) {
        m_settings.Port = port;
        if (m_sensorPort.OpenPort != port) FormActivate();
    }
    // A checkable menu entry toggles itself when chosen; only the open port keeps its mark.
    ShowPortChecks();
}

void MainWindow::M_ResetClick() {
    if (m_measurement.ProcessState != measure::ProcessStopped) return;
    m_measurement.ClearHistory();
    UpdateDisplay();
}

void MainWindow::M_AlarmSoundClick() {
    m_settings.SignalUse = !m_settings.SignalUse;
    M_AlarmSound->setChecked(m_settings.SignalUse);
}

void MainWindow::M_AutoRunClick() {
    m_settings.AutoRun = !m_settings.AutoRun;
    M_AutoRun->setChecked(m_settings.AutoRun);
}

void MainWindow::ControlTClick() {
    const bool enabled = ControlT->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{LevelLowEdit, LevelHighEdit, LevelLowSpin, LevelHighSpin})
        w->setEnabled(enabled);
}

void MainWindow::AutoScaleClick() {
    const bool enabled = !AutoScale->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ScaleLowEdit, ScaleHighEdit, ScaleLowSpin, ScaleHighSpin})
        w->setEnabled(enabled);
}

void MainWindow::M_ExitClick() { close(); }

void MainWindow::BringToFront() {
    hide();
    showNormal();
    raise();
    activateWindow();
    // A dialog that was open stays in front of the window it belongs to.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void MainWindow::RequestClose() {
    m_closeRequested = true;
    // Dialogs go first, answered as with Esc, so that the window's own close runs in order.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(ModalRetryMs, this, &MainWindow::RequestClose);
        return;
    }
    close();
}

void MainWindow::CloseWithoutDisplay() {
    m_displayLost = true;
    m_closeRequested = true;
    FormClose();
    m_feeds.reset();  // the broker hears "offline" now: nothing else ends the feeds any more
    // The history's window cannot be deleted without the display; its queued readings are
    // written now instead.
    if (m_history) m_history->Flush();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_waiting) {
        // A wait for the thread's end is running further down the stack; close after it.
        m_closePending = true;
        event->ignore();
        return;
    }
    if (FormClose()) {
        event->accept();
        // A window hidden through the tray is no last window whose close ends the program.
        if (m_tray && m_tray->IsVisible()) {
            m_tray->SetVisible(false);
            QCoreApplication::quit();
        }
    } else {
        event->ignore();
    }
}

bool MainWindow::FormClose() {
    if (m_measurement.ProcessState != measure::ProcessStopped) WaitForSamplingEnd();
    // A signal asked for the close: the session ends, and a message box would hold it up.
    const bool sessionEnd = m_closeRequested;
    bool portClosed = false;
    try {
        RunCloseStep(sessionEnd, [this] { WriteInformationRecord(m_folders); });
        bus::CloseSensorLine();
        portClosed = true;
        if (m_sensorPort.OpenPort == 0) m_sensorPort.OpenPort = m_settings.Port;
        RunCloseStep(sessionEnd, [this] {
            settings::SaveSettings(m_folders.settings, m_measurement, m_sensorPort,
                                   CurrentWindowSettings());
        });
    } catch (const std::exception& error) {
        if (m_displayLost) {
            std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
            return true;
        }
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
        ReturnToIdle(portClosed);
        return false;
    }
    return true;
}

void MainWindow::RunCloseStep(bool sessionEnd, const std::function<void()>& step) {
    if (!sessionEnd) {
        step();
        return;
    }
    try {
        step();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
    }
}

void MainWindow::ReturnToIdle(bool portClosed) {
    // The measurement has ended; the window goes back to what a Stop leaves, and a port
    // that is closed now is searched again before the next measurement.
    m_closeRequested = false;
    m_alarm->StopAlarm();
    m_measurement.ProcessState = measure::ProcessStopped;
    if (portClosed) {
        m_sensorPort.OpenPort = 0;
        m_measurement.SensorFound = false;
        ShowPortChecks();
    }
    SetStartStopCaption(StartCaption);
    M_Reset->setEnabled(true);
    M_Port->setEnabled(true);
    UpdateDisplay();
}

}  // namespace qm52::shell
