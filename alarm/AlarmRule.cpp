// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarm/AlarmRule.h"

#include <algorithm>

namespace qm52::alarm {

namespace {

// Turns a stream of readings into alarm and sensor events. Observe settles stopping and sensor
// failure first and hands valid readings to Follow, which uses Start and End to open and close the
// running alarm. The state lives on between calls, so looks must be fed in time order.
measure::Temp Outside(measure::Temp value, measure::Temp lol, measure::Temp hil) {
    // Positive outside the range, negative within: for 2 to 8, a reading of 9 gives 1 and 5 gives
    // -3.
    return std::max(lol - value, value - hil);
}

}  // namespace

measure::Temp EffectiveMargin(measure::Temp margin, measure::Temp lol, measure::Temp hil) {
    // For levels 2 and 8 the cap is 3. Crossed levels would make it negative, and std::clamp needs
    // an upper bound no lower than the lower one, hence the inner max.
    return std::clamp(margin, 0.0L, std::max(0.0L, (hil - lol) / 2));
}

std::vector<AlarmEvent> AlarmRule::Observe(const RuleInput& input, const AlarmTiming& timing) {
    std::vector<AlarmEvent> events;
    if (!input.Measuring) {
        // Stopped: whatever comes next is news again.
        if (m_alarm) events.push_back(End(input.TimeMs, m_lastValue, EndReason::Stopped));
        *this = AlarmRule{};
        return events;
    }
    if (!input.Valid) {
        // A lasting failure is reported once; m_errorSince keeps its first moment for the
        // recovery's duration.
        if (m_errorSince) return events;
        if (m_alarm) events.push_back(End(input.TimeMs, input.Value, EndReason::SensorError));
        events.push_back({EventKind::SensorError, input.TimeMs, input.Value});
        m_errorSince = input.TimeMs;
        return events;
    }
    if (m_errorSince) {
        AlarmEvent recovery{EventKind::SensorRecovery, input.TimeMs, input.Value};
        recovery.DurationMs = input.TimeMs - *m_errorSince;
        events.push_back(recovery);
        m_errorSince.reset();
    }
    m_lastValue = input.Value;
    Follow(input, timing, events);
    return events;
}

void AlarmRule::Follow(const RuleInput& input, const AlarmTiming& timing,
                       std::vector<AlarmEvent>& events) {
    const measure::Temp v = input.Value;
    if (!input.Armed) {
        if (m_alarm) events.push_back(End(input.TimeMs, v, EndReason::SwitchedOff));
        m_outsideSince.reset();
        return;
    }
    if (m_alarm) {
        if (Outside(v, input.LoL, input.HiL) > Outside(m_alarm->Extreme, input.LoL, input.HiL))
            m_alarm->Extreme = v;
        const measure::Temp margin = EffectiveMargin(timing.Margin, input.LoL, input.HiL);
        // With levels 2 and 8 and a margin of 1, the alarm ends from 3 to 7; at 2.5 it goes on.
        if (v >= input.LoL + margin && v <= input.HiL - margin) {
            events.push_back(End(input.TimeMs, v, EndReason::Cleared));
            m_outsideSince.reset();
        }
        return;
    }
    if (v >= input.LoL && v <= input.HiL) {
        m_outsideSince.reset();
        return;
    }
    if (!m_outsideSince) m_outsideSince = input.TimeMs;
    // A delay of 0 starts at the first outside reading, where the difference is 0.
    if (input.TimeMs - *m_outsideSince >= std::int64_t{timing.DelaySeconds} * 1000)
        Start(input, events);
}

void AlarmRule::Start(const RuleInput& input, std::vector<AlarmEvent>& events) {
    const bool below = input.Value < input.LoL;
    m_alarm = Running{input.TimeMs, below, below ? input.LoL : input.HiL, input.Value};
    AlarmEvent start{EventKind::AlarmStart, input.TimeMs, input.Value};
    start.Below = below;
    start.Level = m_alarm->Level;
    start.Extreme = input.Value;
    events.push_back(start);
}

// Needs a running alarm: m_alarm is read unchecked and then reset, so Active() is false
// afterwards.
AlarmEvent AlarmRule::End(std::int64_t timeMs, measure::Temp value, EndReason reason) {
    AlarmEvent end{EventKind::AlarmEnd, timeMs, value};
    end.Below = m_alarm->Below;
    end.Level = m_alarm->Level;
    end.Extreme = m_alarm->Extreme;
    end.DurationMs = timeMs - m_alarm->StartMs;
    end.Reason = reason;
    m_alarm.reset();
    return end;
}

}  // namespace qm52::alarm
