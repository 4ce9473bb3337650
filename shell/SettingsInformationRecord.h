// SPDX-License-Identifier: GPL-3.0-or-later
// The small fixed information record written at every close and never read: QSettings in
// its native form for the user, organisation "QM52", application "Information"
// (~/.config/QM52/Information.conf, on Windows HKCU\Software\QM52\Information). A portable
// copy on Linux keeps it beside QM.ini as Information.conf, as it keeps all its files.
#pragma once

#include "platform/ProgramFolders.h"

namespace qm52::shell {

// Writes the six values in their order. Throws settings::SettingsWriteError ("Failed to set data
// for" and the first value not stored) when the record cannot be written.
void WriteInformationRecord(const platform::ProgramFolders& folders);

}  // namespace qm52::shell
