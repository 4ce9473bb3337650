// SPDX-License-Identifier: GPL-3.0-or-later
// Running work on the GUI thread from the sampling thread, and the GUI thread's waits that
// keep processing window messages.
#pragma once

#include <functional>

namespace qm52::platform {

// Runs f on the GUI thread and returns when it has run (runs it at once on the GUI thread);
// an exception that f throws comes back to the caller.
void RunOnGuiThreadAndWait(const std::function<void()>& f);

// Queues f for the GUI thread and returns at once.
void PostToGuiThread(std::function<void()> f);

// Whether a wait shows the hourglass: the waits for the sampling thread's end and for the
// pause of disabled saving do; the search's pauses and the saving dialog's OK do not.
enum class WaitCursor { Hourglass, Unchanged };

// Processes window messages until done() returns true; done is re-read on every turn. The
// loop sleeps between turns, so it does not spin a core.
void WaitProcessingMessages(const std::function<bool()>& done, WaitCursor cursor);

// That wait with its cursor chosen, for code that is handed a way to wait.
std::function<void(const std::function<bool()>&)> ProcessingMessagesWait(WaitCursor cursor);

}  // namespace qm52::platform
