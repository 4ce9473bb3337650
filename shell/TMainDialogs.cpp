// The main window's commands that open the colors, saving and About dialogs, and on Windows
// the "About..." entry of the window's system menu. Linux window managers own that menu, so
// there the Info menu is the way to the About dialog.
#include <QAction>

#include "dialogs/TAbout.h"
#include "dialogs/TFeeds.h"
#include "dialogs/TPZD.h"
#include "dialogs/TParams.h"
#include "measure/ProgramState.h"
#include "shell/TMain.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qm52::shell {

#ifdef Q_OS_WIN
namespace {
constexpr UINT_PTR AboutCommand = 1025;  // the system menu's "About..." and its separator
}
#endif

void TMain::ConnectDialogCommands() {
    connect(N1, &QAction::triggered, this, &TMain::N1Click);
    connect(M_PZD, &QAction::triggered, this, &TMain::M_PZDClick);
    connect(N4, &QAction::triggered, this, &TMain::N4Click);
    connect(M_Feeds, &QAction::triggered, this, &TMain::M_FeedsClick);
#ifdef Q_OS_WIN
    const HMENU systemMenu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    AppendMenuW(systemMenu, MF_SEPARATOR, AboutCommand, nullptr);
    AppendMenuW(systemMenu, MF_STRING, AboutCommand, L"About...");
#endif
}

void TMain::ColourLevelLabels() {
    SetLabelColour(LoD, measure::LPTColor);
    SetLabelColour(MinT, measure::LPTColor);
    SetLabelColour(HiD, measure::HPTColor);
    SetLabelColour(MaxT, measure::HPTColor);
}

void TMain::N1Click() {
    {
        dialogs::TParams Params(this);
        Params.exec();
    }
    ColourLevelLabels();  // whichever way the dialog closed
}

void TMain::M_PZDClick() {
    dialogs::TPZD PZD(this);
    PZD.exec();
}

void TMain::N4Click() {
    dialogs::TAbout About(this);
    About.exec();
}

void TMain::M_FeedsClick() {
    dialogs::TFeeds Feeds(this, *m_feeds);
    Feeds.exec();
}

#ifdef Q_OS_WIN
void TMain::wmSysCommand(quintptr command) {
    // An entry the program added arrives unchanged, so it is compared exactly.
    if (command == AboutCommand) N4Click();
}

bool TMain::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND) wmSysCommand(msg->wParam);
    // Every system command, ours included, goes on to the default handling.
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

}  // namespace qm52::shell
