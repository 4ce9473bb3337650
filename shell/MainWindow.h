// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: a fixed 641 x 427 client area below the menu bar, its controls and menu,
// the commands that start and stop the measurement, and the close that saves the settings.
// The drawing lives in display/, the rules of the limit edits in LimitEdit.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "alarm/qt/CommandRunner.h"
#include "dialogs/PortErrorBox.h"
#include "dialogs/SensorsWindow.h"
#include "display/AlarmSound.h"
#include "display/ValuePanel.h"
#include "feeds/qt/FeedService.h"
#include "measure/Guarded.h"
#include "measure/Measurement.h"
#include "measure/SamplingCycle.h"
#include "measure/SensorPort.h"
#include "notify/Notices.h"
#include "platform/ProgramFolders.h"
#include "settings/Settings.h"
#include "shell/LimitEdit.h"
#include "widgets/UpDown.h"

class QAction;
class QCheckBox;
class QKeyEvent;
class QMenu;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qm52::display {
class Alarm;
class PaintBox;
struct DisplayFrame;
struct DisplaySnapshot;
}  // namespace qm52::display

namespace qm52::measure {
class ReadTemp;
}  // namespace qm52::measure

namespace qm52::notify {
class Notifier;
class TrayIcon;
}  // namespace qm52::notify

namespace qm52::widgets {
class Panel;
class UpDown;
}  // namespace qm52::widgets

namespace qm52::shell {

class HistoryKeeper;

using widgets::Panel;
using widgets::UpDown;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // sound plays the alarm; none gives the Qt Multimedia player of the resource "WARNING".
    explicit MainWindow(std::unique_ptr<display::AlarmSound> sound = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Redraws value panel, summary fields, thermometer and graph from one snapshot of the
    // state and runs the alarm decision. GUI thread only.
    void UpdateDisplay();
    // Runs UpdateDisplay when the window itself is exposed (shown, uncovered, restored). A
    // control's own repaint shows the pictures already drawn and runs nothing.
    void PaintExposed();
    // How often UpdateDisplay has run; tests count it.
    int DisplayRuns() const { return m_displayRuns; }
    // Blink step of the alarm, bound to Timer.
    void TimerTimer();

    // Creation: settings, edits, check marks, the usable ports, the idle display and, with
    // export on, the export files (a failure there ends the program). The program calls it
    // right after constructing the window; the constructor only builds the controls.
    void FormCreate();
    // The sensor search and, with AutoRun, the start. Runs at the window's first appearance
    // and when another port is chosen; never when the focus merely comes back.
    void FormActivate();
    // Start and Stop: the button, the menu item and F9.
    void StartStopClick();
    void SelectPort(std::uint8_t port);  // 1 to 4, from the entries of M_Port
    void M_ResetClick();
    void M_AlarmSoundClick();
    void M_AutoRunClick();
    void ControlTClick();
    void AutoScaleClick();
    void M_ExitClick();
    // The close handler; false when it was abandoned (the window then stays open and idle).
    // At the end of the session (RequestClose) it is never abandoned.
    bool FormClose();

    // A second start of the program asked for this window: hide, restore, raise.
    void BringToFront();
    // SIGTERM, SIGINT or SIGHUP: answer open dialogs as Esc does, then close as the close box does,
    // except that a settings file that cannot be written is reported on standard error.
    void RequestClose();
    // The display's connection is gone and the process is ending (platform::DisplayLossGuard):
    // the close of RequestClose, without a window message processed or a box shown, and the
    // feeds told that the program went offline.
    void CloseWithoutDisplay();

    // The scale and level edits (MainWindowLimits.cpp). The key-press handlers return the
    // character the edit receives, 0 to drop it; the key-down handlers return true when
    // they consumed the key.
    char32_t ScaleEditKeyPress(QLineEdit* sender, char32_t key);
    char32_t LevelEditKeyPress(QLineEdit* sender, char32_t key);
    bool ScaleEditKeyDown(QLineEdit* sender, const QKeyEvent& key);
    bool LevelEditKeyDown(QLineEdit* sender, const QKeyEvent& key);
    void ScaleEditExit(QLineEdit* sender);
    void LevelEditExit(QLineEdit* sender);
    void ScaleSpinClick(UpDown* sender, UpDown::Button button);
    void LevelSpinClick(UpDown* sender, UpDown::Button button);
    void CommitScaleEdit(QLineEdit* edit, measure::Temp& value);
    void StepScaleEdit(QLineEdit* edit, measure::Temp& value, StepDirection direction);
    void CommitLevelEdit(QLineEdit* edit, measure::Guarded<measure::Temp>& value);
    void StepLevelEdit(QLineEdit* edit, measure::Guarded<measure::Temp>& value,
                       StepDirection direction);

    // What tests replace: the search (default: SensorSearchDialog, shown modally), the timing of
    // the sampling cycles and the program folder (default: the running program's).
    using SensorSearch = std::function<void(QWidget* owner)>;
    void SetSensorSearch(SensorSearch search) { m_sensorSearch = std::move(search); }
    void SetSamplingTiming(const measure::SamplingTiming& timing) { m_samplingTiming = timing; }
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }

    // Where QM.ini and DATA/ are, chosen by FormCreate.
    const platform::ProgramFolders& Folders() const { return m_folders; }

    // True while Stop or the close waits for the sampling thread to end.
    bool Waiting() const { return m_waiting; }

    // The text colour of one of the level labels (ScaleHighLabel, ScaleLowLabel, LevelHighLabel,
    // LevelLowLabel).
    static void SetLabelColour(QLabel* label, measure::Colour colour);

    // The dialogs' commands (MainWindowDialogs.cpp): "&Sensor..." (the colors dialog),
    // "&Temp. saving..." and "&About...". Each dialog is made for one showing.
    void M_ColoursClick();
    void M_SavingClick();
    void M_AboutClick();
    // "&Feeds...": the Prometheus endpoint and MQTT publishing.
    void M_FeedsClick();
    // "&History..." shows the history window, "History &keeping..." how long it keeps rows.
    void M_HistoryClick();
    void M_HistoryKeepingClick();
    // The sensors of the bus (MainWindowSensors.cpp): "Se&nsors..." opens the sensors table
    // beside the window (one window, raised when open), "&Rescan the bus" has the sampling
    // cycle search the bus again between two cycles.
    void M_SensorsClick();
    void M_RescanClick();
    dialogs::SensorsWindow* SensorsTable() const { return m_sensorsWindow; }
    // "Alarm &rules...": the alarm's delay and margin, the command run at its events.
    void M_AlarmRulesClick();
    // ScaleLowLabel and LevelLowLabel in the colours' LPTColor, ScaleHighLabel and
    // LevelHighLabel in their HPTColor.
    void ColourLevelLabels();

    // The desktop (MainWindowDesktop.cpp): "&Desktop notifications" and "Tray &icon" turn them on
    // and off; a click on the tray icon shows or hides the window.
    void M_NotifyClick();
    void M_TrayClick();
    void ToggleWindow();
    // Where notices go; the default posts them on the session bus. Tests plug in their own.
    void SetNotifier(std::unique_ptr<notify::Notifier> notifier);
    notify::TrayIcon* Tray() const { return m_tray.get(); }

    // The measurement the window shares with its sampling thread.
    measure::Measurement& SharedMeasurement() { return m_measurement; }
    const measure::Measurement& SharedMeasurement() const { return m_measurement; }
    // The open port and the sensor the last search found on it.
    measure::SensorPort& Sensor() { return m_sensorPort; }
    display::Alarm& AlarmSignal() { return *m_alarm; }
    // What the value panel shows; its text colour is the TempValueColor setting meanwhile.
    display::ValuePanel& ValuePanel() { return m_valuePanel; }
    // The drawing's colours; the colours dialog changes them.
    measure::DisplayColours& Colours() { return m_settings.Colours; }
    // The window's settings as loaded by FormCreate and changed since; ControlT and AutoScale
    // are the check boxes', read from them when the drawing or the save needs them.
    settings::WindowSettings& Settings() { return m_settings; }
    feeds::FeedService& Feeds() { return *m_feeds; }
    // The history, from FormCreate on.
    HistoryKeeper* History() const { return m_history.get(); }
    display::PaintBox* ClientArea() const { return m_clientArea; }
    display::PaintBox* GraphView() const { return m_graphView; }  // the graph at (17, 7)
    display::PaintBox* PanelView() const { return m_panelView; }  // the value panel

    // The controls, named as on the form.
    QFrame* Bevel1 = nullptr;
    QFrame* ValueFrame = nullptr;
    QGroupBox* ScaleGroup = nullptr;
    QCheckBox* AutoScale = nullptr;
    QLabel* ScaleHighLabel = nullptr;
    QLineEdit* ScaleHighEdit = nullptr;
    UpDown* ScaleHighSpin = nullptr;
    QLabel* ScaleLowLabel = nullptr;
    QLineEdit* ScaleLowEdit = nullptr;
    UpDown* ScaleLowSpin = nullptr;
    QGroupBox* LevelGroup = nullptr;
    QCheckBox* ControlT = nullptr;
    QLabel* LevelHighLabel = nullptr;
    QLineEdit* LevelHighEdit = nullptr;
    UpDown* LevelHighSpin = nullptr;
    QLabel* LevelLowLabel = nullptr;
    QLineEdit* LevelLowEdit = nullptr;
    UpDown* LevelLowSpin = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* ExitButton = nullptr;
    Panel* MinimumField = nullptr;
    Panel* AverageField = nullptr;
    Panel* MaximumField = nullptr;
    Panel* ThermometerPanel = nullptr;
    display::PaintBox* ThermBG = nullptr;  // the scale picture beneath the thermometer
    display::PaintBox* ThermometerView = nullptr;
    QTimer* Timer = nullptr;

    // The main menu (MainWindowMenu.cpp).
    QMenu* M_Action = nullptr;
    QAction* M_StartStop = nullptr;
    QAction* M_Reset = nullptr;
    QAction* M_History = nullptr;
    QAction* M_Sensors = nullptr;
    QAction* M_Rescan = nullptr;
    QAction* M_ActionSeparator = nullptr;
    QAction* M_Exit = nullptr;
    QMenu* M_Options = nullptr;
    QAction* M_AlarmSound = nullptr;
    QAction* M_AlarmRules = nullptr;
    QAction* M_Colours = nullptr;
    QAction* M_Saving = nullptr;
    QAction* M_Feeds = nullptr;
    QAction* M_HistoryKeeping = nullptr;
    QAction* M_Notify = nullptr;
    QAction* M_Tray = nullptr;
    QMenu* M_Port = nullptr;
    QAction* M_COM1 = nullptr;
    QAction* M_COM2 = nullptr;
    QAction* M_COM3 = nullptr;
    QAction* M_COM4 = nullptr;
    QAction* M_OptionsSeparator = nullptr;
    QAction* M_AutoRun = nullptr;
    QMenu* M_Info = nullptr;
    QAction* M_About = nullptr;

  protected:
#ifdef Q_OS_WIN
    // WM_SYSCOMMAND: the system menu's "About..." opens the About dialog.
    void wmSysCommand(quintptr command);
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static constexpr std::uint8_t PortCount = 4;  // COM1 to COM4

    void CreateControls();    // MainWindowLayout.cpp: every control at its place
    void DescribeControls();  // MainWindowAccessible.cpp: names and descriptions
    void CreateMenu();        // MainWindowMenu.cpp
    // MainWindowDialogs.cpp: the dialogs' menu items and, on Windows, the system menu's entry.
    void ConnectDialogCommands();
    void ConnectLimitEdits();
    // MainWindowLimits.cpp: the limit edits' keys and focus; the window's event filter passes
    // everything but its own platform window's events here.
    bool FilterLimitEditEvent(QObject* watched, QEvent* event);
    QAction* PortAction(std::uint8_t port) const;  // M_COM1 to M_COM4
    void SetStartStopCaption(const QString& caption);
    // Only the entry of the open port carries a check mark. The window is the marks' one
    // owner: it puts them right after every search and every change of the open port.
    void ShowPortChecks();
    void ShowPortDevices();  // "COM1" and the device it stands for, as uartio resolves it
    // The sensor search (the dialog, or a test's stand-in), then the marks.
    void RunSensorSearch();
    void Start();
    void Stop();
    // Asks the sampling thread to end and processes window messages until it has.
    void WaitForSamplingEnd();
    // A step of the close that may fail: at the end of the session its error goes to standard
    // error and the close goes on; otherwise the error abandons the close.
    static void RunCloseStep(bool sessionEnd, const std::function<void()>& step);
    // After an abandoned close: what a Stop leaves; a port closed by then is forgotten.
    void ReturnToIdle(bool portClosed);
    settings::WindowSettings CurrentWindowSettings() const;
    void ShowFrame(const display::DisplayFrame& frame);
    // After each display update, for each of the alarm's events (an alarm's start and end, a
    // failure, a recovery): its notice (to the notifier when notifications are on, and
    // always to assistive technology) and the alarm command; then the tray's status.
    void FollowDisplay(const display::DisplaySnapshot& snapshot);
    // The sensors table, while it is open, shows the devices of the snapshot.
    void RefreshSensorsTable(const display::DisplaySnapshot& snapshot);
    // The user's command, when there is one, with the event's facts in its environment.
    void RunAlarmCommand(const alarm::AlarmEvent& event, const notify::Notice& notice,
                         const display::DisplaySnapshot& snapshot);
    void ApplyDesktopSettings();  // the menu's marks and the tray, from m_settings.Desktop
    // Brings the window back from the task bar; nothing when it is not minimised.
    void RestoreApplication();

    display::PaintBox* m_clientArea = nullptr;
    display::PaintBox* m_graphView = nullptr;
    display::PaintBox* m_panelView = nullptr;
    // Outlives every sampling thread: the close and the destructor wait for the thread's end.
    measure::Measurement m_measurement;
    measure::SensorPort m_sensorPort;              // outlives every sampling thread as well
    QPointer<measure::ReadTemp> m_samplingThread;  // until the thread object deletes itself
    settings::WindowSettings m_settings;           // loaded by FormCreate, saved by FormClose
    std::unique_ptr<display::AlarmSound> m_sound;
    display::ValuePanel m_valuePanel;  // shown by m_panelView
    // Uses m_sound, Timer, m_settings.Colours and m_valuePanel.
    std::unique_ptr<display::Alarm> m_alarm;
    dialogs::PortErrorBox m_portUi;
    std::unique_ptr<feeds::FeedService> m_feeds;
    QPointer<dialogs::SensorsWindow> m_sensorsWindow;  // made at its first opening
    std::unique_ptr<notify::Notifier> m_notifier;      // made with the first notice
    std::unique_ptr<alarm::CommandRunner> m_commands;  // made with the first command
    std::unique_ptr<notify::TrayIcon> m_tray;      // while "Tray icon" is on

    SensorSearch m_sensorSearch;
    measure::SamplingTiming m_samplingTiming;
    std::string m_programFolder;
    platform::ProgramFolders m_folders;
    bool m_created = false;         // FormCreate has run
    bool m_activated = false;       // FormActivate has been queued once
    bool m_waiting = false;         // a wait for the sampling thread's end is running
    bool m_closePending = false;    // a close came during that wait
    bool m_closeRequested = false;  // RequestClose is under way
    bool m_displayLost = false;     // CloseWithoutDisplay is under way
    int m_displayRuns = 0;
    // Made by FormCreate in the data folder; after the measurement, so it goes first.
    std::unique_ptr<HistoryKeeper> m_history;
};

}  // namespace qm52::shell
