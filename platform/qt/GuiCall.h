// SPDX-License-Identifier: GPL-3.0-or-later
// Running work on the GUI thread from the sampling thread, and the GUI thread's waits that
// keep processing window messages.
#pragma once

#include <functional>
#include <memory>

namespace qm52::platform {

// Runs f on the GUI thread and returns when it has run (runs it at once on the GUI thread);
// an exception that f throws comes back to the caller.
void RunOnGuiThreadAndWait(const std::function<void()>& f);

// Queues f for the GUI thread and returns at once.
void PostToGuiThread(std::function<void()> f);

struct GuiJob;

// Work handed to the GUI thread one piece at a time without waiting for it to run: a
// blocking call would cost the caller a wake-up on each hand-over. Post first waits for the
// piece before (mostly run long since), so pieces run in order and never pile up; Await
// waits for the last one. An exception from a piece comes back from the next Post or Await.
// For one thread (not the GUI thread) at a time.
class GuiHandOver {
  public:
    void Post(std::function<void()> f);
    void Await();

  private:
    std::shared_ptr<GuiJob> m_last;
};

// Whether a wait shows the hourglass: the waits for the sampling thread's end and for the
// pause of disabled saving do; the search's pauses and the saving dialog's OK do not.
enum class WaitCursor { Hourglass, Unchanged };

// Processes window messages until done() returns true; done is re-read on every turn. The
// loop sleeps between turns, so it does not spin a core.
void WaitProcessingMessages(const std::function<bool()>& done, WaitCursor cursor);

// Runs the work handed to the GUI thread until done() returns true, processing no window
// message: the wait of a close after the display has gone, when the platform would end the
// process at the first look at its connection.
void WaitRunningGuiWork(const std::function<bool()>& done);

// That wait with its cursor chosen, for code that is handed a way to wait.
std::function<void(const std::function<bool()>&)> ProcessingMessagesWait(WaitCursor cursor);

}  // namespace qm52::platform
