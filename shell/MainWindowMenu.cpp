// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu bar: its items, captions and shortcuts, the device each port entry
// stands for, and the check marks of the port entries, which follow the port that is open.
#include <QMenuBar>
#include <QPushButton>
#include <array>

#include "measure/MeasureTypes.h"
#include "shell/MainWindow.h"
#include "uartio/PortNames.h"

namespace qm52::shell {

namespace {
// Port 3 gives "COM&3", which makes the digit the entry's mnemonic. The 8-bit number is promoted
// to int, so arg prints it as a number and not as a character.
QString PortCaption(std::uint8_t port) { return QStringLiteral("COM&%1").arg(port); }
}  // namespace

// StartButton and ExitButton must exist before this runs, because their clicks are connected here,
// and m_settings.Desktop must already hold the values that the two desktop entries show.
void MainWindow::CreateMenu() {
    QMenuBar* bar = menuBar();

    M_Action = bar->addMenu(QStringLiteral("&Action"));
    M_StartStop = M_Action->addAction(QStringLiteral("&Start"));
    M_StartStop->setShortcut(Qt::Key_F9);
    M_Reset = M_Action->addAction(QStringLiteral("&Throw off"));
    M_Reset->setShortcut(Qt::Key_F8);
    M_History = M_Action->addAction(QStringLiteral("&History..."));
    M_History->setShortcut(Qt::CTRL | Qt::Key_H);
    M_Sensors = M_Action->addAction(QStringLiteral("Se&nsors..."));
    M_Rescan = M_Action->addAction(QStringLiteral("&Rescan the bus"));
    M_ActionSeparator = M_Action->addSeparator();
    M_Exit = M_Action->addAction(QStringLiteral("&Exit"));
    // Alt+X of old, and Ctrl+Q as every other desktop program ends.
    M_Exit->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)});

    M_Options = bar->addMenu(QStringLiteral("&Properties"));
    M_AlarmSound = M_Options->addAction(QStringLiteral("&Alarm sound"));
    M_AlarmSound->setCheckable(true);
    M_AlarmSound->setShortcut(Qt::Key_F5);
    M_AlarmRules = M_Options->addAction(QStringLiteral("Alarm &rules..."));
    M_Colours = M_Options->addAction(QStringLiteral("&Sensor..."));
    M_Colours->setShortcut(Qt::Key_F4);
    M_Saving = M_Options->addAction(QStringLiteral("&Temp. saving..."));
    M_Feeds = M_Options->addAction(QStringLiteral("&Feeds..."));
    M_HistoryKeeping = M_Options->addAction(QStringLiteral("History &keeping..."));
    M_Notify = M_Options->addAction(QStringLiteral("&Desktop notifications"));
    M_Notify->setCheckable(true);
    // Setting the mark from code does not emit triggered, so showing the stored choice here does
    // not run M_NotifyClick.
    M_Notify->setChecked(m_settings.Desktop.Notifications);
    M_Tray = M_Options->addAction(QStringLiteral("Tray &icon"));
    M_Tray->setCheckable(true);
    M_Tray->setChecked(m_settings.Desktop.TrayIcon);
    M_Port = M_Options->addMenu(QStringLiteral("&Port"));
    for (QAction** entry : {&M_COM1, &M_COM2, &M_COM3, &M_COM4}) {
        // The number comes from the entries already in the menu, so it is taken before addAction:
        // the empty menu gives 0 + 1 = 1 for M_COM1, and three entries give 4 for M_COM4. Anything
        // added to M_Port ahead of this loop would shift the numbers.
        const auto port = static_cast<std::uint8_t>(M_Port->actions().size() + 1);
        *entry = M_Port->addAction(PortCaption(port));
        (*entry)->setCheckable(true);
        // A click flips the mark of a checkable entry before SelectPort runs, whether or not the
        // port then opens. ShowPortChecks brings the marks back in line with the open port.
        connect(*entry, &QAction::triggered, this, [this, port] { SelectPort(port); });
    }
    M_OptionsSeparator = M_Options->addSeparator();
    M_AutoRun = M_Options->addAction(QStringLiteral("&Autostart "));
    M_AutoRun->setCheckable(true);

    M_Info = bar->addMenu(QStringLiteral("&Info"));
    M_About = M_Info->addAction(QStringLiteral("&About..."));

    connect(M_StartStop, &QAction::triggered, this, &MainWindow::StartStopClick);
    connect(StartButton, &QPushButton::clicked, this, &MainWindow::StartStopClick);
    connect(M_Reset, &QAction::triggered, this, &MainWindow::M_ResetClick);
    connect(M_Sensors, &QAction::triggered, this, &MainWindow::M_SensorsClick);
    connect(M_Rescan, &QAction::triggered, this, &MainWindow::M_RescanClick);
    connect(M_Exit, &QAction::triggered, this, &MainWindow::M_ExitClick);
    connect(ExitButton, &QPushButton::clicked, this, &MainWindow::M_ExitClick);
    connect(M_AlarmSound, &QAction::triggered, this, &MainWindow::M_AlarmSoundClick);
    connect(M_AutoRun, &QAction::triggered, this, &MainWindow::M_AutoRunClick);
    connect(M_Notify, &QAction::triggered, this, &MainWindow::M_NotifyClick);
    connect(M_Tray, &QAction::triggered, this, &MainWindow::M_TrayClick);
    // Comes after the entries are created, because it connects several of them and would find null
    // pointers earlier.
    ConnectDialogCommands();
}

// Ports count from 1, so port 3 is index 2, M_COM3. Port 0 turns into a huge index, and at()
// throws std::out_of_range instead of reading outside the array.
QAction* MainWindow::PortAction(std::uint8_t port) const {
    const std::array<QAction*, PortCount> entries = {M_COM1, M_COM2, M_COM3, M_COM4};
    return entries.at(port - 1);
}

// The button and the menu entry run the same slot, so their captions change together. The F9
// shortcut is set separately and survives the new text.
void MainWindow::SetStartStopCaption(const QString& caption) {
    StartButton->setText(caption);
    M_StartStop->setText(caption);
}

// Each caption is built afresh from PortCaption, not added to the old text, so repeated calls do
// not pile up device names.
void MainWindow::ShowPortDevices() {
    const auto descriptions = uartio::DescribeComPorts(uartio::SystemEnvironment());
    for (std::uint8_t n = 1; n <= PortCount; ++n) {
        const QString device = QString::fromStdString(descriptions.at(n - 1));
        // Text after a tab sits in the menu's right-hand column, beside the caption.
        PortAction(n)->setText(device.isEmpty() ? PortCaption(n) : PortCaption(n) + '\t' + device);
    }
}

// Marks at most one entry; an OpenPort that matches no entry clears them all. setChecked does not
// emit triggered, so SelectPort is not run again.
void MainWindow::ShowPortChecks() {
    for (std::uint8_t n = 1; n <= PortCount; ++n)
        PortAction(n)->setChecked(n == m_sensorPort.OpenPort);
}

}  // namespace qm52::shell
