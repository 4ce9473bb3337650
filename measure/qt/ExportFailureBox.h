// SPDX-License-Identifier: GPL-3.0-or-later
// The program's way of showing a fatal export failure: a message box, then the end; and of
// an export that fails while measuring: a box that waits for nobody.
#pragma once

class QString;
class QWidget;

namespace qm52::measure {

// Makes OpenDataFiles show its failures in a message box (caption "Error", error icon, OK)
// and end the program with exit code 0 when it is closed, without the close handling.
void InstallExportFailureBox();

// Tells the user beside window that the exports fail (text says what and why) without
// stopping anything: one box that does not block, shown again or renewed when a new run of
// failures starts. GUI thread only.
void ShowExportTrouble(QWidget* window, const QString& text);

}  // namespace qm52::measure
