// Running work on the GUI thread from the sampling thread, and the GUI thread's waits that
// keep processing window messages under the hourglass.
#pragma once

#include <functional>

namespace qm52::platform {

// Runs f on the GUI thread and returns when it has run (runs it at once on the GUI thread);
// an exception that f throws comes back to the caller.
void RunOnGuiThreadAndWait(const std::function<void()>& f);

// Queues f for the GUI thread and returns at once.
void PostToGuiThread(std::function<void()> f);

// Shows the hourglass and processes window messages until done() returns true; done is
// re-read on every turn. The loop sleeps between turns, so it does not spin a core.
void WaitProcessingMessages(const std::function<bool()>& done);

}  // namespace qm52::platform
