// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DisplayLoss.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace qm52::platform {

namespace {

std::atomic<const std::function<void()>*> s_armed{nullptr};

extern "C" void CloseBeforeExit() {
    // Taken, not read: a second exit() from within the close finds nothing to run.
    const std::function<void()>* close = s_armed.exchange(nullptr);
    if (close == nullptr) return;
    // Only the GUI thread owns the window; an exit() elsewhere cannot close it safely.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    (*close)();
}

}  // namespace

DisplayLossGuard::DisplayLossGuard(std::function<void()> close) : m_close(std::move(close)) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(CloseBeforeExit); });
    s_armed = &m_close;
}

DisplayLossGuard::~DisplayLossGuard() {
    const std::function<void()>* own = &m_close;
    s_armed.compare_exchange_strong(own, nullptr);
}

}  // namespace qm52::platform
