// SPDX-License-Identifier: GPL-3.0-or-later
// The application title, which on this platform is the main window's title. The window
// registers itself; the display and the sampling thread (through a queued call) set it.
#pragma once

#include <QString>

class QWidget;

namespace qm52::display {

// nullptr: none. A window that registers takes the title set while none was registered.
void SetApplicationWindow(QWidget* window);
// GUI thread only. Before a window is registered, the title waits for it (the program sets
// its title before the main window exists).
void SetApplicationTitle(const QString& title);

}  // namespace qm52::display
