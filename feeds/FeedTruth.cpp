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
    // Any change of the counter counts, including a restart at a lower number. The seen value is
    // stored on every call, also while stopped or failing, so a cycle that ended in an error is
    // not mistaken for a new reading by a later call.
    const bool newCycle = state.Readings != m_seenReadings;
    m_seenReadings = state.Readings;
    if (!state.Measuring || state.SensorError || !m_sensor) {
        m_current.reset();  // a later start or recovery waits for a reading of its own
    } else if (newCycle && state.Latest) {
        // Calls between two cycles skip this branch and repeat the same temperature and time.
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
    s.HistoryErrors = state.HistoryErrors;
    for (const SensorReadingState& sensor : state.Sensors) {
        // Overwritten on each call while stopped, so at the start it holds the last earlier time:
        // with 1000 stored, a sensor still at 1000 gets no temperature, one at 1005 does.
        if (!state.Measuring) m_timesBeforeStart[sensor.Sensor.Serial] = sensor.LastReadingTime;
        SensorFeed feed = SensorFeedOf(sensor, state.Measuring);
        if (m_sensor && feed.Sensor == *m_sensor) {
            // The shown sensor says what the values above say.
            feed.Shown = true;
            feed.Temperature = m_current;
            feed.LastReadingTime = m_readingTime;
            feed.Error = feed.Error || state.SensorError;
        }
        s.Sensors.push_back(std::move(feed));
    }
    return s;
}

SensorFeed FeedTruth::SensorFeedOf(const SensorReadingState& sensor, bool measuring) const {
    SensorFeed feed;
    feed.Sensor = sensor.Sensor;
    feed.Name = sensor.Name;
    feed.LastReadingTime = sensor.LastReadingTime;
    feed.Gone = sensor.Gone;
    feed.Error = sensor.Failing || sensor.Gone;
    const auto before = m_timesBeforeStart.find(sensor.Sensor.Serial);
    // A sensor without an entry was not listed while stopped and counts as read; the test of
    // LastReadingTime below still holds back one that has never given a valid reading.
    const bool readSinceStart =
        before == m_timesBeforeStart.end() || sensor.LastReadingTime != before->second;
    if (measuring && !feed.Error && sensor.Value && sensor.LastReadingTime && readSinceStart)
        feed.Temperature = sensor.Value;
    return feed;
}

}  // namespace qm52::feeds
