// SPDX-License-Identifier: GPL-3.0-or-later
// The small fixed information record written at every close and never read: QSettings in
// its native form for the user, organisation "QM52", application "Information".
#pragma once

namespace qm52::shell {

// Writes the six values in their order. Throws settings::SettingsWriteError ("Failed to set data
// for" and the first value not stored) when the record cannot be written.
void WriteInformationRecord();

}  // namespace qm52::shell
