// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServiceFeedState.h"

namespace qm52::service {

namespace {

// The window's alarm: a valid reading outside the levels while measuring, with the levels
// watched and the alarm sound on.
bool AlarmOn(const feeds::ReadingState& state, const AlarmChoice& alarm) {
    // These tests also guard the next line, which reads Latest and may do so only when it holds a
    // value.
    if (!state.Measuring || state.SensorError || !state.Latest) return false;
    // A reading equal to a level is still inside: with levels 18 and 25, a reading of 25 gives no
    // alarm and 25.1 does.
    const bool outside = *state.Latest < state.LowLevel || *state.Latest > state.HighLevel;
    return outside && alarm.controlT && alarm.signalUse;
}

}  // namespace

feeds::ReadingState ServiceFeedState(const measure::Measurement& measurement,
                                     const bus::SensorIdentity& sensor, const AlarmChoice& alarm) {
    // Taken once, so that the value, the error flag and the counters below belong to the same
    // published reading.
    const measure::PublishedReading published = measurement.Latest();
    feeds::ReadingState state;
    if (sensor.SensorType != bus::SensorNone)
        state.Sensor = feeds::SensorName{bus::SensorTypeName(sensor.SensorType),
                                         bus::RomCodeText(sensor.SerialHigh, sensor.SerialLow)};
    state.Measuring = measure::IsSampling(measurement.ProcessState.load());
    state.SensorError = published.SensorError;
    // History[0] is read only when there is a sample; before the first one Latest stays empty,
    // which is not the same as a reading of 0.
    if (published.Samples.SampleCount > 0)
        state.Latest = static_cast<double>(published.Samples.History[0].Reading);
    state.LowLevel = static_cast<double>(measurement.LoL.Load());
    state.HighLevel = static_cast<double>(measurement.HiL.Load());
    // Must follow the lines above: AlarmOn reads the measuring flag, the error, the value and both
    // levels from state.
    state.Alarm = AlarmOn(state, alarm);
    state.Readings = published.Counters.ReadingCount;
    state.FailedReadings = published.Counters.FailedReadingCount;
    state.Reconnects = published.Counters.Reconnects;
    state.ExportErrors = published.Counters.ExportErrorCount;
    return state;
}

CycleFacts FactsOf(const feeds::ReadingState& state, bool lineLost) {
    CycleFacts facts;
    facts.sensorError = state.SensorError;
    // An empty Latest leaves the value empty, which the event log writes as "no value".
    if (state.Latest) facts.value = static_cast<measure::Temp>(*state.Latest);
    facts.reconnects = state.Reconnects;
    facts.lineLost = lineLost;
    return facts;
}

}  // namespace qm52::service
