// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/HistorySettingsIni.h"

#include <algorithm>
#include <string_view>

namespace qm52::settings {

namespace {
// Loads and stores two lengths of time, one in hours and one in days. Loading passes both through
// ValidHistorySettings; storing writes them as they come.
constexpr std::string_view Section = "HISTORY";
constexpr std::string_view RawHoursKey = "RawHours";
constexpr std::string_view MinuteDaysKey = "MinuteDays";
}  // namespace

// Works on its own copy and returns it: RawHours of 10 comes back as 48, and 10000 as 8784, which
// is 24 * 366.
HistorySettings ValidHistorySettings(HistorySettings s) {
    s.RawHours = std::clamp(s.RawHours, HistorySettings::MinRawHours, HistorySettings::MaxRawHours);
    s.MinuteDays =
        std::clamp(s.MinuteDays, HistorySettings::MinMinuteDays, HistorySettings::MaxMinuteDays);
    return s;
}

HistorySettings LoadHistorySettings(const IniFile& file) {
    const HistorySettings defaults;
    return ValidHistorySettings({file.ReadInteger(Section, RawHoursKey, defaults.RawHours),
                                 file.ReadInteger(Section, MinuteDaysKey, defaults.MinuteDays)});
}

void StoreHistorySettings(IniFile& file, const HistorySettings& settings) {
    const bool present =
        file.ReadValue(Section, RawHoursKey) || file.ReadValue(Section, MinuteDaysKey);
    // Defaults are skipped only while neither key exists; otherwise an older value would stay in
    // force.
    if (settings == HistorySettings{} && !present) return;
    file.WriteInteger(Section, RawHoursKey, settings.RawHours);
    file.WriteInteger(Section, MinuteDaysKey, settings.MinuteDays);
}

}  // namespace qm52::settings
