// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/FeedTruth.h"

namespace qm52::feeds {

FeedSnapshot FeedTruth::Update(const ReadingState& state, double now) {
    if (state.Sensor != m_sensor) {
        // Another sensor, or none: what was read before is not its reading.
        m_sensor = state.Sensor;
        m_current.reset();
        m_readingTime.reset();
    }
    const bool newCycle = state.Readings != m_seenReadings;
    m_seenReadings = state.Readings;
    if (!state.Measuring || state.SensorError || !m_sensor) {
        m_current.reset();  // a later start or recovery waits for a reading of its own
    } else if (newCycle && state.Latest) {
        m_current = state.Latest;
        m_readingTime = now;
    }

    FeedSnapshot s;
    s.Sensor = m_sensor;
    s.Temperature = m_current;
    s.LastReadingTime = m_readingTime;
    s.SensorError = state.SensorError;
    s.Alarm = state.Alarm;
    s.Measuring = state.Measuring;
    s.LowLevel = state.LowLevel;
    s.HighLevel = state.HighLevel;
    s.Readings = state.Readings;
    s.FailedReadings = state.FailedReadings;
    s.Reconnects = state.Reconnects;
    s.ExportErrors = state.ExportErrors;
    return s;
}

}  // namespace qm52::feeds
