// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/GuiCall.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace qm52::platform {

// Work handed to the GUI thread. The work itself travels through a standard mutex, not
// inside the functor of a Qt queued call: Qt's queue is not instrumented, so a
// ThreadSanitizer build could not see that the GUI thread reads the work after it was
// written; Qt only carries a wake-up call without data.
struct GuiJob {
    std::function<void()> Work;
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::exception_ptr Error;  // rethrown to a waiting caller
};

namespace {

constexpr int WaitTurnMs = 5;  // longest a waiting loop sleeps before it re-reads its flag

std::mutex g_jobsMutex;
std::deque<std::shared_ptr<GuiJob>> g_jobs;

// Lives on the GUI thread and runs the queued work there.
class GuiCaller final : public QObject {
    Q_OBJECT

  public:
    Q_INVOKABLE void RunJobs() {
        for (;;) {
            std::shared_ptr<GuiJob> job;
            {
                std::lock_guard lock(g_jobsMutex);
                if (g_jobs.empty()) return;
                job = std::move(g_jobs.front());
                g_jobs.pop_front();
            }
            std::exception_ptr error;
            try {
                job->Work();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(job->Mutex);
                job->Finished = true;
                job->Error = error;
            }
            job->Done.notify_all();
        }
    }
};

// Made while the program starts, on the main thread, which becomes the GUI thread; a caller
// made later on the sampling thread would be read by the GUI thread without an order that a
// ThreadSanitizer build can see. Kept for the life of the process.
GuiCaller* const g_caller = new GuiCaller;

void Enqueue(std::shared_ptr<GuiJob> job) {
    {
        std::lock_guard lock(g_jobsMutex);
        g_jobs.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(g_caller, "RunJobs", Qt::QueuedConnection);
}

void AwaitJob(GuiJob& job) {
    std::unique_lock lock(job.Mutex);
    job.Done.wait(lock, [&job] { return job.Finished; });
    if (job.Error) std::rethrow_exception(job.Error);
}

}  // namespace

void RunOnGuiThreadAndWait(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    auto job = std::make_shared<GuiJob>();
    job->Work = [&f] { f(); };
    Enqueue(job);
    AwaitJob(*job);
}

void GuiHandOver::Post(std::function<void()> f) {
    Await();
    auto job = std::make_shared<GuiJob>();
    job->Work = std::move(f);
    m_last = job;
    Enqueue(std::move(job));
}

void GuiHandOver::Await() {
    // Taken first, so an exception leaves nothing behind to wait for again.
    const std::shared_ptr<GuiJob> last = std::move(m_last);
    if (last) AwaitJob(*last);
}

void PostToGuiThread(std::function<void()> f) {
    auto job = std::make_shared<GuiJob>();
    job->Work = std::move(f);
    Enqueue(std::move(job));
}

void WaitProcessingMessages(const std::function<bool()>& done, WaitCursor cursor) {
    const bool hourglass = cursor == WaitCursor::Hourglass;
    if (hourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
    // The timer wakes the blocking wait below, since the flag changes without an event.
    QTimer wake;
    wake.start(WaitTurnMs);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (hourglass) QApplication::restoreOverrideCursor();
}

void WaitRunningGuiWork(const std::function<bool()>& done) {
    while (!done()) {
        g_caller->RunJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(WaitTurnMs));
    }
}

std::function<void(const std::function<bool()>&)> ProcessingMessagesWait(WaitCursor cursor) {
    return [cursor](const std::function<bool()>& done) { WaitProcessingMessages(done, cursor); };
}

}  // namespace qm52::platform

#include "GuiCall.moc"
