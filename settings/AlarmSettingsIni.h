// SPDX-License-Identifier: GPL-3.0-or-later
// The [ALARMS] section of QM.ini: the alarm's delay and margin, the command run at its
// events and that command's time limit, read and written beside the other settings.
#pragma once

#include "alarm/AlarmSettings.h"
#include "settings/IniFile.h"

namespace qm52::settings {

// A missing or unusable value gives its default; a number out of its range is brought to
// the nearest end of it. The margin is written with a '.' whatever the locale.
alarm::AlarmSettings LoadAlarmSettings(const IniFile& file);

// Writes the section only when the file has it already or a setting differs from its
// default, so the file of someone who never changed them stays as it was.
void StoreAlarmSettings(IniFile& file, const alarm::AlarmSettings& settings);

}  // namespace qm52::settings
