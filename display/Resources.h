// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded assets (alarm sound, thermometer scale, program icon, About pictures). They
// live in a static library, which the linker would drop unless something refers to them:
// the program and the tests call InitResources once before they use one.
#pragma once

#include <QIcon>

namespace qm52::display {

void InitResources();  // any number of calls; only the first registers

// The program's own icon at every size the asset script draws (16 to 256 pixels).
QIcon ProgramIcon();

// Gives the icon up to 128 pixels to the application, and so to the main window and every
// dialog.
void InstallProgramIcon();

}  // namespace qm52::display
