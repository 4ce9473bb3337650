// SPDX-License-Identifier: GPL-3.0-or-later
// When a sensor's alarm begins and ends: the reading must have stayed outside the admission
// range [LoL, HiL] for the delay before an alarm begins, and must come back inside by the
// margin before it ends, so that a short spike or a value hovering at a level does not
// raise one alarm after another. The rule also reports the sensor's failures and
// recoveries, so that every event the user hears of comes from one place. One rule per
// sensor; it holds only that sensor's state and is fed every display update.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "measure/MeasureTypes.h"

namespace qm52::alarm {

// With the defaults an alarm begins at the first reading outside the range and ends at the
// first one inside it.
struct AlarmTiming {
    int DelaySeconds = 0;
    measure::Temp Margin = 0.0L;  // degrees inside the levels before an alarm ends

    bool operator==(const AlarmTiming&) const = default;
};

// One look at the sensor, at a display update.
struct RuleInput {
    std::int64_t TimeMs;  // a steady clock: only differences count
    bool Measuring;       // the sampling runs and has published a reading
    bool Valid;           // false: the sensor error is set
    measure::Temp Value;  // the newest valid reading (the last one before a sensor error)
    bool Armed;           // control and the alarm sound are on
    measure::Temp LoL;
    measure::Temp HiL;
};

enum class EventKind { AlarmStart, AlarmEnd, SensorError, SensorRecovery };

// Why an alarm ended: only Cleared means the temperature came back.
enum class EndReason { Cleared, SensorError, SwitchedOff, Stopped };

struct AlarmEvent {
    EventKind Kind;
    std::int64_t TimeMs;
    // The reading: at the start, the end or the recovery; the last valid one at a failure.
    measure::Temp Value;
    bool Below = false;            // an alarm: it began below LoL (else above HiL)
    measure::Temp Level = 0.0L;    // an alarm: the level it crossed at its start
    measure::Temp Extreme = 0.0L;  // an end: the reading farthest outside the range
    std::int64_t DurationMs = 0;   // an end: since the start; a recovery: since the failure
    EndReason Reason = EndReason::Cleared;  // an end

    bool operator==(const AlarmEvent&) const = default;
};

class AlarmRule {
  public:
    // The events the change since the last look calls for, in the order they happened.
    std::vector<AlarmEvent> Observe(const RuleInput& input, const AlarmTiming& timing);
    bool Active() const { return m_alarm.has_value(); }

  private:
    struct Running {
        std::int64_t StartMs;
        bool Below;
        measure::Temp Level;
        measure::Temp Extreme;
    };

    AlarmEvent End(std::int64_t timeMs, measure::Temp value, EndReason reason);
    void Start(const RuleInput& input, std::vector<AlarmEvent>& events);
    void Follow(const RuleInput& input, const AlarmTiming& timing, std::vector<AlarmEvent>& events);

    std::optional<Running> m_alarm;
    // Since when the reading is outside the range; kept across a sensor error, so that an
    // alarm the error interrupted comes back at once when the sensor does.
    std::optional<std::int64_t> m_outsideSince;
    std::optional<std::int64_t> m_errorSince;
    measure::Temp m_lastValue = measure::InvalidTemp;  // for an end when measuring stops
};

// The margin in force: never more than half the range, or an alarm could never end.
measure::Temp EffectiveMargin(measure::Temp margin, measure::Temp lol, measure::Temp hil);

}  // namespace qm52::alarm
