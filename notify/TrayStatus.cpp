// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/TrayStatus.h"

#include <cmath>

#include "measure/TempFormat.h"

namespace qm52::notify {

namespace {

// Turns the display's state into the tray's state, icon text and tooltip. The checks in
// TrayStatusOf run by rank and the first that holds decides: stopped, starting, sensor error,
// alarm, then plain measuring.
const std::string ProgramName = "QM52";

std::string WholeDegrees(measure::Temp t) {
    // A half goes away from zero, as the panel's text rounds.
    return std::to_string(std::lround(static_cast<double>(t)));
}

}  // namespace

TrayStatus TrayStatusOf(const DisplayState& state) {
    if (!state.Running) return {TrayState::Stopped, "", ProgramName + ": stopped"};
    if (!state.Measuring) return {TrayState::Measuring, "", ProgramName + ": starting"};
    // Reading is used only from here on, once Measuring has vouched for a valid one.
    const std::string value = measure::FormatTemp(state.Reading) + " \u00B0C";
    if (state.SensorError)
        return {TrayState::Error, "!", ProgramName + ": sensor error (last " + value + ")"};
    // Reached only without a sensor error, so the error wins when both flags are set.
    if (state.AlarmOn)
        return {TrayState::Alarm, WholeDegrees(state.Reading),
                ProgramName + ": " + value + ", alarm"};
    return {TrayState::Measuring, WholeDegrees(state.Reading),
            ProgramName + ": " + value + ", measuring"};
}

}  // namespace qm52::notify
