#include "platform/GuiCall.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace qm52::platform {

namespace {
constexpr int WaitTurnMs = 5;  // longest a waiting loop sleeps before it re-reads its flag
}

void RunOnGuiThreadAndWait(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

void PostToGuiThread(std::function<void()> f) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

void WaitProcessingMessages(const std::function<bool()>& done) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The timer wakes the blocking wait below, since the flag changes without an event.
    QTimer wake;
    wake.start(WaitTurnMs);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::restoreOverrideCursor();
}

}  // namespace qm52::platform
