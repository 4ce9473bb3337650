// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no SIGTERM: a window is asked to close with WM_CLOSE (taskkill, the taskbar),
// which the window handles itself. What is left is a console the program was started from:
// its Ctrl+C, Ctrl+Break and closing arrive on a thread of their own and are passed on to
// the GUI thread like the signals elsewhere.
#include <windows.h>

#include <QMetaObject>
#include <atomic>
#include <csignal>

#include "platform/qt/SignalBridge.h"

namespace qm52::platform {

namespace {

std::atomic<SignalBridge*> s_bridge{nullptr};

int SignalOf(DWORD event) { return event == CTRL_C_EVENT ? SIGINT : SIGTERM; }

BOOL WINAPI ForwardConsoleEvent(DWORD event) {
    SignalBridge* bridge = s_bridge.load();
    if (bridge == nullptr) return FALSE;  // the default: the process ends
    const int signalNumber = SignalOf(event);
    QMetaObject::invokeMethod(
        bridge, [bridge, signalNumber] { emit bridge->TerminationRequested(signalNumber); },
        Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

// Until StartForwarding no bridge is registered: the handler declines and the process ends.
SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
    SetConsoleCtrlHandler(ForwardConsoleEvent, TRUE);
}

SignalBridge::~SignalBridge() {
    SetConsoleCtrlHandler(ForwardConsoleEvent, FALSE);
    s_bridge = nullptr;
}

void SignalBridge::StartForwarding() { s_bridge = this; }

}  // namespace qm52::platform
