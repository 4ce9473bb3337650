// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/Notices.h"

#include <cstdio>

#include "measure/TempFormat.h"

namespace qm52::notify {

namespace {

std::string Degrees(measure::Temp t) { return measure::FormatTemp(t) + " \u00B0C"; }

Notice AlarmNotice(const DisplayState& state, ClockTime now) {
    const bool below = state.Reading < state.LoL;
    const std::string level = below ? "below the low level of " + Degrees(state.LoL)
                                    : "above the high level of " + Degrees(state.HiL);
    return {NoticeKind::Alarm, true, "Temperature alarm: " + Degrees(state.Reading),
            "The temperature is " + level + " since " + ClockText(now) + "."};
}

Notice FailureNotice(const DisplayState& state, ClockTime now) {
    return {NoticeKind::Sensor, true, "Sensor error",
            "The sensor gave no valid reading at " + ClockText(now) +
                ". The last valid reading was " + Degrees(state.Reading) + "."};
}

Notice RecoveryNotice(const DisplayState& state, ClockTime now) {
    return {NoticeKind::Sensor, false, "Sensor recovered: " + Degrees(state.Reading),
            "Valid readings again since " + ClockText(now) + "."};
}

}  // namespace

std::vector<Notice> NoticeRules::Observe(const DisplayState& state, ClockTime now) {
    std::vector<Notice> notices;
    if (!state.Measuring) {
        // Stopped, or no reading yet: whatever comes next is news again.
        m_alarmOn = false;
        m_sensorError = false;
        return notices;
    }
    if (state.SensorError != m_sensorError)
        notices.push_back(state.SensorError ? FailureNotice(state, now)
                                            : RecoveryNotice(state, now));
    if (state.AlarmOn && !m_alarmOn) notices.push_back(AlarmNotice(state, now));
    m_sensorError = state.SensorError;
    // A sensor error ends the alarm; the display keeps it off until a valid reading.
    m_alarmOn = state.AlarmOn;
    return notices;
}

std::string ClockText(ClockTime time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.Hour, time.Minute, time.Second);
    return text;
}

}  // namespace qm52::notify
