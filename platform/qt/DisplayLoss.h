// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the connection to the display. Qt's platform plug-in ends the process with
// exit() when it finds its connection broken (the X server ended, or the Wayland compositor):
// no signal comes first, and an X I/O error handler cannot return to the event loop. An exit
// handler is the one place left to close in order, so while a guard is armed an exit() on
// the GUI thread runs the guard's close first. That close may process no window-system event:
// the plug-in would call exit() again in the middle of it.
#pragma once

#include <functional>

namespace qm52::platform {

class DisplayLossGuard {
  public:
    // Arms the guard with close; one guard at a time.
    explicit DisplayLossGuard(std::function<void()> close);
    // Disarms it: an exit() after the event loop is the program's own end.
    ~DisplayLossGuard();
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;

  private:
    std::function<void()> m_close;
};

}  // namespace qm52::platform
