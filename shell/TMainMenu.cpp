// The main window's menu bar: its items, captions and shortcuts, the device each port entry
// stands for, and the check marks of the port entries, which follow the port that is open.
#include <QMenuBar>
#include <QPushButton>
#include <array>

#include "measure/ProgramState.h"
#include "shell/TMain.h"
#include "uartio/PortNames.h"

namespace qm52::shell {

namespace {
// Builds the menu bar and keeps its changing parts up to date. CreateMenu makes the actions,
// connects them and the two buttons to shared slots, and leaves the dialog entries to
// ConnectDialogCommands, which needs those actions to exist. ShowPortDevices and ShowPortChecks
// then reach the port entries by number through PortAction. Port numbers start at 1, and the
// caption's ampersand makes the digit the access key, as in "COM&3".
QString PortCaption(std::uint8_t port) { return QStringLiteral("COM&%1").arg(port); }
}  // namespace

void TMain::CreateMenu() {
    QMenuBar* bar = menuBar();

    M_Action = bar->addMenu(QStringLiteral("&Action"));
    M_Start_Stop = M_Action->addAction(QStringLiteral("&Start"));
    M_Start_Stop->setShortcut(Qt::Key_F9);
    M_Reset = M_Action->addAction(QStringLiteral("&Throw off"));
    M_Reset->setShortcut(Qt::Key_F8);
    N6 = M_Action->addSeparator();
    M_Exit = M_Action->addAction(QStringLiteral("&Exit"));
    M_Exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));

    M_Options = bar->addMenu(QStringLiteral("&Properties"));
    M_AS = M_Options->addAction(QStringLiteral("&Alarm sound"));
    M_AS->setCheckable(true);
    M_AS->setShortcut(Qt::Key_F5);
    N1 = M_Options->addAction(QStringLiteral("&Sensor..."));
    N1->setShortcut(Qt::Key_F4);
    M_PZD = M_Options->addAction(QStringLiteral("&Temp. saving..."));
    M_Feeds = M_Options->addAction(QStringLiteral("&Feeds..."));
    M_Port = M_Options->addMenu(QStringLiteral("&Port"));
    for (QAction** entry : {&M_COM1, &M_COM2, &M_COM3, &M_COM4}) {
        // The number comes from the entries already in the submenu: none gives 1, three give 4.
        // The order of the list above therefore decides the ports, and nothing else may be added
        // to M_Port before this loop ends.
        const auto port = static_cast<std::uint8_t>(M_Port->actions().size() + 1);
        *entry = M_Port->addAction(PortCaption(port));
        (*entry)->setCheckable(true);
        // The port is captured by value because the variable ends with each pass.
        connect(*entry, &QAction::triggered, this, [this, port] { SelectPort(port); });
    }
    N5 = M_Options->addSeparator();
    M_AutoRun = M_Options->addAction(QStringLiteral("&Autostart "));
    M_AutoRun->setCheckable(true);

    N2 = bar->addMenu(QStringLiteral("&Info"));
    N4 = N2->addAction(QStringLiteral("&About..."));

    connect(M_Start_Stop, &QAction::triggered, this, &TMain::BTN_Start_StopClick);
    connect(BTN_Start_Stop, &QPushButton::clicked, this, &TMain::BTN_Start_StopClick);
    connect(M_Reset, &QAction::triggered, this, &TMain::M_ResetClick);
    connect(M_Exit, &QAction::triggered, this, &TMain::M_ExitClick);
    connect(BTN_Exit, &QPushButton::clicked, this, &TMain::M_ExitClick);
    connect(M_AS, &QAction::triggered, this, &TMain::M_ASClick);
    connect(M_AutoRun, &QAction::triggered, this, &TMain::M_AutoRunClick);
    ConnectDialogCommands();
}

QAction* TMain::PortAction(std::uint8_t port) const {
    const std::array<QAction*, PortCount> entries = {M_COM1, M_COM2, M_COM3, M_COM4};
    // Port 0 would become index -1, which wraps to a huge unsigned value, so at() throws instead
    // of reading outside the array.
    return entries.at(port - 1);
}

void TMain::SetStartStopCaption(const QString& caption) {
    BTN_Start_Stop->setText(caption);
    M_Start_Stop->setText(caption);
}

void TMain::ShowPortDevices() {
    const auto descriptions = uartio::DescribeComPorts(uartio::SystemEnvironment());
    for (std::uint8_t n = 1; n <= PortCount; ++n) {
        const QString device = QString::fromStdString(descriptions.at(n - 1));
        // Text after a tab sits in the menu's right-hand column, beside the caption.
        PortAction(n)->setText(device.isEmpty() ? PortCaption(n) : PortCaption(n) + '\t' + device);
    }
}

void TMain::ShowPortChecks() {
    // A click toggles the clicked entry by itself, so the marks are set again from the port that
    // is really open. setChecked does not emit triggered, so SelectPort is not entered again from
    // here. An OpenPort outside 1 to PortCount clears all marks.
    for (std::uint8_t n = 1; n <= PortCount; ++n) PortAction(n)->setChecked(n == measure::OpenPort);
}

}  // namespace qm52::shell
