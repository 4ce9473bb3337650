// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that keeps the feeds honest: a temperature is fed only while a valid reading of a
// real sensor is current (measuring, no sensor error), never the last value of a stopped
// measurement, of a failing sensor, of the demonstration or of another sensor.
#pragma once

#include <cstdint>
#include <optional>

#include "feeds/FeedSnapshot.h"

namespace qm52::feeds {

// One state of the program as the window has just drawn it.
struct ReadingState {
    std::optional<SensorName> Sensor;  // the found sensor; none in the demonstration
    bool Measuring = false;            // ProcessState 1 or 2
    bool SensorError = false;
    std::optional<double> Latest;  // the newest entry of the history, when there is one
    bool Alarm = false;
    double LowLevel = 0.0;
    double HighLevel = 0.0;
    std::uint64_t Readings = 0;  // completed and retried readings since the start
    std::uint64_t FailedReadings = 0;
    std::uint64_t Reconnects = 0;
    std::uint64_t ExportErrors = 0;
};

class FeedTruth {
  public:
    // The snapshot of state at wall-clock time now (seconds since 1970). A reading counts as
    // new when the reading counter moved since the last call and the cycle ended without a
    // sensor error; the newest history entry is then that reading.
    FeedSnapshot Update(const ReadingState& state, double now);

  private:
    std::optional<SensorName> m_sensor;  // whose reading the two below are
    std::optional<double> m_current;     // the reading of this measurement, while it lasts
    std::optional<double> m_readingTime;
    std::uint64_t m_seenReadings = 0;
};

}  // namespace qm52::feeds
