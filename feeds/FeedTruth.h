// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that keeps the feeds honest: a temperature is fed only while a valid reading of a
// real sensor is current (measuring, no sensor error), never the last value of a stopped
// measurement, of a failing sensor, of the demonstration or of another sensor.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "feeds/FeedSnapshot.h"

namespace qm52::feeds {

// One temperature sensor of the bus as the last cycle left it.
struct SensorReadingState {
    SensorName Sensor;
    std::string Name;
    std::optional<double> Value;            // its valid reading of the last cycle, offset added
    std::optional<double> LastReadingTime;  // of its last valid reading, seconds since 1970
    bool Failing = false;                   // its latest reading failed
    bool Gone = false;                      // it stopped answering
};

// One state of the program as the window has just drawn it.
struct ReadingState {
    std::optional<SensorName> Sensor;  // the shown sensor; none in the demonstration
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
    std::uint64_t HistoryErrors = 0;  // troubles of the history file, each told once
    std::vector<SensorReadingState> Sensors;  // every temperature sensor, Sensor among them
};

class FeedTruth {
  public:
    // The snapshot of state at wall-clock time now (seconds since 1970). A reading counts as
    // new when the reading counter moved since the last call and the cycle ended without a
    // sensor error; the newest history entry is then that reading. Each sensor of the bus
    // counts as read when its last reading time moved since the measurement started.
    FeedSnapshot Update(const ReadingState& state, double now);

  private:
    SensorFeed SensorFeedOf(const SensorReadingState& sensor, bool measuring) const;

    std::optional<SensorName> m_sensor;  // whose reading the two below are
    std::optional<double> m_current;     // the reading of this measurement, while it lasts
    std::optional<double> m_readingTime;
    std::uint64_t m_seenReadings = 0;
    // Each sensor's last reading time as it stood while nothing was measured: a reading of an
    // earlier measurement, never current in a later one.
    std::map<std::string, std::optional<double>> m_timesBeforeStart;
};

}  // namespace qm52::feeds
