// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AlarmSettingsIni.h"

#include <algorithm>
#include <string_view>

namespace qm52::settings {

namespace {
// Maps the alarm settings to and from four keys of one section. Loading goes through the typed
// reads, with a default-constructed settings object as the fallback, and then limits the numbers;
// storing writes all four keys or none and applies no limits of its own.
constexpr std::string_view Section = "ALARMS";
constexpr std::string_view DelayKey = "Delay";
constexpr std::string_view MarginKey = "Margin";
constexpr std::string_view CommandKey = "Command";
constexpr std::string_view TimeoutKey = "CommandTimeout";
constexpr char Decimal = '.';
}  // namespace

alarm::AlarmSettings LoadAlarmSettings(const IniFile& file) {
    const alarm::AlarmSettings defaults;
    alarm::AlarmSettings settings;
    settings.Timing.DelaySeconds =
        std::clamp(file.ReadInteger(Section, DelayKey, defaults.Timing.DelaySeconds), 0,
                   alarm::MaxDelaySeconds);
    const double margin =
        file.ReadFloat(Section, MarginKey, static_cast<double>(defaults.Timing.Margin), Decimal);
    // NaN compares false both ways: it stays the default.
    settings.Timing.Margin =
        margin >= 0 ? std::min<measure::Temp>(margin, alarm::MaxMargin) : defaults.Timing.Margin;
    settings.Command = file.ReadString(Section, CommandKey, defaults.Command);
    // The lower bound is 1 here, not 0 as for the delay: a stored 0 loads as one second.
    settings.CommandTimeoutSeconds =
        std::clamp(file.ReadInteger(Section, TimeoutKey, defaults.CommandTimeoutSeconds), 1,
                   alarm::MaxCommandTimeoutSeconds);
    return settings;
}

void StoreAlarmSettings(IniFile& file, const alarm::AlarmSettings& settings) {
    // A key counts as present whatever its text, even an empty one. Defaults are then written too,
    // because otherwise a setting put back to its default would leave the old value in the file.
    const bool present = file.ReadValue(Section, DelayKey) || file.ReadValue(Section, MarginKey) ||
                         file.ReadValue(Section, CommandKey) || file.ReadValue(Section, TimeoutKey);
    if (settings == alarm::AlarmSettings{} && !present) return;
    file.WriteInteger(Section, DelayKey, settings.Timing.DelaySeconds);
    file.WriteFloat(Section, MarginKey, static_cast<double>(settings.Timing.Margin), Decimal);
    file.WriteString(Section, CommandKey, settings.Command);
    file.WriteInteger(Section, TimeoutKey, settings.CommandTimeoutSeconds);
}

}  // namespace qm52::settings
