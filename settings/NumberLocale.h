// SPDX-License-Identifier: GPL-3.0-or-later
// The locale calls behind the settings file's numbers, which differ between the systems:
// NumberLocalePosix.cpp, NumberLocaleWin.cpp. UserDecimalSeparator is in IniNumbers.h.
#pragma once

namespace qm52::settings {

// strtod in the C locale: reads the point whatever locale the process has set.
double StrtodWithPoint(const char* text, char** end);

}  // namespace qm52::settings
