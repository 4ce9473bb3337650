// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands that open the colors, saving, feeds, history keeping and About
// dialogs and the history window, and on Windows
// the "About..." entry of the window's system menu. Linux window managers own that menu, so
// there the Info menu is the way to the About dialog.
#include <QAction>

#include "dialogs/AboutBox.h"
#include "dialogs/AlarmRulesDialog.h"
#include "dialogs/ColoursDialog.h"
#include "dialogs/FeedsDialog.h"
#include "dialogs/HistoryKeepingDialog.h"
#include "dialogs/SavingDialog.h"
#include "shell/HistoryKeeper.h"
#include "shell/MainWindow.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qm52::shell {

#ifdef Q_OS_WIN
namespace {
constexpr UINT_PTR AboutCommand = 1025;  // the system menu's "About..." and its separator
}
#endif

void MainWindow::ConnectDialogCommands() {
    connect(M_Colours, &QAction::triggered, this, &MainWindow::M_ColoursClick);
    connect(M_Saving, &QAction::triggered, this, &MainWindow::M_SavingClick);
    connect(M_About, &QAction::triggered, this, &MainWindow::M_AboutClick);
    connect(M_Feeds, &QAction::triggered, this, &MainWindow::M_FeedsClick);
    connect(M_History, &QAction::triggered, this, &MainWindow::M_HistoryClick);
    connect(M_HistoryKeeping, &QAction::triggered, this, &MainWindow::M_HistoryKeepingClick);
    connect(M_AlarmRules, &QAction::triggered, this, &MainWindow::M_AlarmRulesClick);
#ifdef Q_OS_WIN
    const HMENU systemMenu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    AppendMenuW(systemMenu, MF_SEPARATOR, AboutCommand, nullptr);
    AppendMenuW(systemMenu, MF_STRING, AboutCommand, L"About...");
#endif
}

void MainWindow::ColourLevelLabels() {
    SetLabelColour(ScaleLowLabel, m_settings.Colours.LPTColor);
    SetLabelColour(LevelLowLabel, m_settings.Colours.LPTColor);
    SetLabelColour(ScaleHighLabel, m_settings.Colours.HPTColor);
    SetLabelColour(LevelHighLabel, m_settings.Colours.HPTColor);
}

void MainWindow::M_ColoursClick() {
    {
        dialogs::ColoursDialog colours(this, m_settings.Colours, m_valuePanel, m_sensorPort.Sensor);
        colours.exec();
    }
    ColourLevelLabels();  // whichever way the dialog closed
}

void MainWindow::M_SavingClick() {
    dialogs::SavingDialog saving(this, m_measurement, m_settings.ExportFile, m_folders.data);
    saving.exec();
}

void MainWindow::M_AboutClick() {
    dialogs::AboutBox About(this);
    About.exec();
}

void MainWindow::M_FeedsClick() {
    dialogs::FeedsDialog Feeds(this, m_settings.Feeds, *m_feeds);
    Feeds.exec();
}

void MainWindow::M_HistoryClick() {
    if (m_history) m_history->ShowWindow(this, m_measurement);
}

void MainWindow::M_HistoryKeepingClick() {
    dialogs::HistoryKeepingDialog keeping(this, m_settings.History);
    if (keeping.exec() == QDialog::Accepted && m_history)
        m_history->SetRetention(m_settings.History);
}

void MainWindow::M_AlarmRulesClick() {
    dialogs::AlarmRulesDialog rules(this, m_settings.Alarms);
    // The next display update follows the new delay and margin.
    if (rules.exec() == QDialog::Accepted) UpdateDisplay();
}

#ifdef Q_OS_WIN
void MainWindow::wmSysCommand(quintptr command) {
    // An entry the program added arrives unchanged, so it is compared exactly.
    if (command == AboutCommand) M_AboutClick();
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND) wmSysCommand(msg->wParam);
    // Every system command, ours included, goes on to the default handling.
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

}  // namespace qm52::shell
