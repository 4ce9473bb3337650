// The application title, which on this platform is the main window's title. The window
// registers itself; the display and the sampling thread (through a queued call) set it.
#pragma once

#include <QString>

class QWidget;

namespace qm52::display {

void SetApplicationWindow(QWidget* window);  // nullptr: none
// GUI thread only; does nothing while no window is registered.
void SetApplicationTitle(const QString& title);

}  // namespace qm52::display
