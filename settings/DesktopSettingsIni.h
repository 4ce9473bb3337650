// SPDX-License-Identifier: GPL-3.0-or-later
// The [DESKTOP] section of QM.ini: desktop notifications and the tray icon, read and written
// beside the other settings.
#pragma once

#include "notify/DesktopSettings.h"
#include "settings/IniFile.h"

namespace qm52::settings {

// A missing or unusable value gives its default.
notify::DesktopSettings LoadDesktopSettings(const IniFile& file);

// Writes the section only when the file has it already or a setting differs from its
// default, so the file of someone who never changed them stays as it was.
void StoreDesktopSettings(IniFile& file, const notify::DesktopSettings& settings);

}  // namespace qm52::settings
