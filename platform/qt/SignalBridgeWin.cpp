// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no SIGTERM: a window is asked to close with WM_CLOSE (taskkill, the taskbar),
// which the window handles itself, except while a dialog blocks it: Qt drops a close of a
// blocked window, so that request is passed on as SIGTERM is elsewhere, and the window
// closes once the dialog is over. A console the program was started from sends its
// Ctrl+C, Ctrl+Break and closing on a thread of their own; they are passed on to the GUI
// thread like the signals elsewhere.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>
#include <atomic>
#include <csignal>

#include "platform/qt/SignalBridge.h"

namespace qm52::platform {

namespace {

std::atomic<SignalBridge*> s_bridge{nullptr};

int SignalOf(DWORD event) { return event == CTRL_C_EVENT ? SIGINT : SIGTERM; }

// Queued: the console's thread, or a window procedure deep in a dialog's loop, returns first.
void Forward(SignalBridge* bridge, int signalNumber) {
    QMetaObject::invokeMethod(
        bridge, [bridge, signalNumber] { emit bridge->TerminationRequested(signalNumber); },
        Qt::QueuedConnection);
}

BOOL WINAPI ForwardConsoleEvent(DWORD event) {
    SignalBridge* bridge = s_bridge.load();
    if (bridge == nullptr) return FALSE;  // the default: the process ends
    Forward(bridge, SignalOf(event));
    return TRUE;
}

// A top-level window of ours that a modal dialog blocks.
bool BlockedByDialog(HWND hwnd) {
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr) return false;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() != nullptr && reinterpret_cast<HWND>(window->winId()) == hwnd)
            return window != modal;
    }
    return false;
}

class BlockedCloseFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_CLOSE || !BlockedByDialog(msg->hwnd)) return false;
        if (SignalBridge* bridge = s_bridge.load()) Forward(bridge, SIGTERM);
        return false;  // Qt still drops it; the request goes through the bridge instead
    }
};

BlockedCloseFilter s_blockedCloseFilter;

}  // namespace

// Until StartForwarding no bridge is registered: the handler declines and the process ends.
SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
    SetConsoleCtrlHandler(ForwardConsoleEvent, TRUE);
}

SignalBridge::~SignalBridge() {
    SetConsoleCtrlHandler(ForwardConsoleEvent, FALSE);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(&s_blockedCloseFilter);
    s_bridge = nullptr;
}

void SignalBridge::StartForwarding() {
    s_bridge = this;
    QCoreApplication::instance()->installNativeEventFilter(&s_blockedCloseFilter);
}

}  // namespace qm52::platform
