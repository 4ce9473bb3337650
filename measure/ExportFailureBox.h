// The program's way of showing a fatal export failure: a message box, then the end.
#pragma once

namespace qm52::measure {

// Makes OpenDataFiles show its failures in a message box (caption "Error", error icon, OK)
// and end the program with exit code 0 when it is closed, without the close handling.
void InstallExportFailureBox();

}  // namespace qm52::measure
