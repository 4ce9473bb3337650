// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/Notices.h"

#include <cstdio>

#include "measure/TempFormat.h"

namespace qm52::notify {

namespace {

using alarm::AlarmEvent;

// Turns an alarm event into the texts and the action of a desktop notice. NoticeOf picks a builder
// by the event's kind, and the builder joins its sentences from the temperature, clock and
// duration helpers. The notice is returned, not posted, so these functions hold no state and need
// no order of calls.
std::string Degrees(measure::Temp t) { return measure::FormatTemp(t) + " \u00B0C"; }

Notice AlarmNotice(const AlarmEvent& event, ClockTime now) {
    const std::string level = event.Below ? "below the low level of " + Degrees(event.Level)
                                          : "above the high level of " + Degrees(event.Level);
    return {NoticeKind::Alarm, true, "Temperature alarm: " + Degrees(event.Value),
            "The temperature is " + level + " since " + ClockText(now) + "."};
}

Notice AllClearNotice(const AlarmEvent& event, ClockTime now) {
    // An alarm that ended for another reason gets empty texts: a notifier has to look at the
    // action before it uses them.
    if (event.Reason != alarm::EndReason::Cleared)
        return {NoticeKind::Alarm, false, "", "", NoticeAction::Withdraw};
    return {NoticeKind::Alarm, false, "Temperature alarm over: " + Degrees(event.Value),
            "The temperature is back within the levels since " + ClockText(now) +
                ". The alarm lasted " + DurationText(event.DurationMs) + "; the " +
                (event.Below ? "lowest" : "highest") + " reading was " + Degrees(event.Extreme) +
                ".",
            NoticeAction::WithdrawAndShow};
}

Notice FailureNotice(const AlarmEvent& event, ClockTime now) {
    // For this kind of event Value is the last valid reading, not a current one. The action stays
    // at its default, Show.
    return {NoticeKind::Sensor, true, "Sensor error",
            "The sensor gave no valid reading at " + ClockText(now) +
                ". The last valid reading was " + Degrees(event.Value) + "."};
}

Notice RecoveryNotice(const AlarmEvent& event, ClockTime now) {
    return {NoticeKind::Sensor, false, "Sensor recovered: " + Degrees(event.Value),
            "Valid readings again since " + ClockText(now) + ", after " +
                DurationText(event.DurationMs) + " without.",
            NoticeAction::WithdrawAndShow};
}

}  // namespace

Notice NoticeOf(const AlarmEvent& event, ClockTime now) {
    switch (event.Kind) {
        case alarm::EventKind::AlarmStart:
            return AlarmNotice(event, now);
        case alarm::EventKind::AlarmEnd:
            return AllClearNotice(event, now);
        case alarm::EventKind::SensorError:
            return FailureNotice(event, now);
        case alarm::EventKind::SensorRecovery:
            break;
    }
    // A recovery leaves the switch by its break, so a value is returned on every path.
    return RecoveryNotice(event, now);
}

std::string DurationText(std::int64_t ms) {
    // Part seconds are cut off, not rounded: 243999 ms gives 243 s, hence "4 min 3 s".
    const std::int64_t seconds = ms / 1000;
    const std::int64_t h = seconds / 3600, min = seconds / 60 % 60, s = seconds % 60;
    // From one hour on the seconds are dropped: 7530 s gives "2 h 5 min", and exactly 3600 s gives
    // "1 h 0 min".
    if (h > 0) return std::to_string(h) + " h " + std::to_string(min) + " min";
    if (min > 0) return std::to_string(min) + " min " + std::to_string(s) + " s";
    return std::to_string(s) + " s";
}

std::string ClockText(ClockTime time) {
    // Two-digit fields need nine bytes with the terminator; snprintf would cut a longer text
    // instead of writing past the end.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.Hour, time.Minute, time.Second);
    return text;
}

}  // namespace qm52::notify
