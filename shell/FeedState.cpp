// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/FeedState.h"

#include "measure/SensorNames.h"
#include "measure/ShownSensor.h"

namespace qm52::shell {

namespace {

constexpr double MsPerSecond = 1000.0;

feeds::SensorName NameOf(const measure::BusSensorStatus& sensor) {
    return {bus::SensorTypeName(sensor.SensorType), sensor.Id};
}

// Value and LastReadingTime are set only under their conditions, so a sensor without a current
// reading can still report when it last had one.
feeds::SensorReadingState SensorStateOf(const measure::BusSensorStatus& sensor) {
    feeds::SensorReadingState state;
    state.Sensor = NameOf(sensor);
    // Plain text once more: the name reaches labels and JSON from here.
    state.Name = measure::PlainSensorName(sensor.Calibration.Name);
    // Both tests are needed: the state must be Reading and the number below InvalidTemp, which
    // marks the start of values that are no temperature.
    if (sensor.State == measure::SensorState::Reading && sensor.Value < measure::InvalidTemp)
        state.Value = static_cast<double>(sensor.Value);
    // Milliseconds become seconds with their fraction, 1500 to 1.5. Zero or less counts as no
    // valid reading yet.
    if (sensor.LastValidUnixMs > 0)
        state.LastReadingTime = static_cast<double>(sensor.LastValidUnixMs) / MsPerSecond;
    state.Failing = sensor.State == measure::SensorState::Error;
    state.Gone = sensor.State == measure::SensorState::Gone;
    return state;
}

}  // namespace

// Builds the state from the snapshot and the caller's three arguments alone. Without a sensor,
// Sensor and Sensors keep their initial values, but levels, counters and flags are still filled
// in.
feeds::ReadingState FeedStateOf(const display::DisplaySnapshot& drawn, bool sensorFound,
                                const bus::SensorIdentity& sensor, bool alarmOn) {
    feeds::ReadingState state;
    if (sensorFound) {
        // The shown sensor's entry in the list comes first; the identity passed in serves only
        // when no index is found.
        const auto shown = measure::ShownSensorIndex(drawn.Sensors, drawn.ShownSensorId);
        if (shown)
            state.Sensor = NameOf(drawn.Sensors[*shown]);
        else
            state.Sensor = feeds::SensorName{bus::SensorTypeName(sensor.SensorType),
                                             bus::RomCodeText(sensor.SerialHigh, sensor.SerialLow)};
        for (const measure::BusSensorStatus& status : drawn.Sensors) {
            // Entries without a type or a proper identity are left out, so Sensors may be shorter
            // than the snapshot's list and its positions may differ.
            if (status.SensorType != measure::SensorNone && measure::IsSensorId(status.Id))
                state.Sensors.push_back(SensorStateOf(status));
        }
    }
    state.Measuring = measure::IsSampling(drawn.ProcessState);
    state.SensorError = drawn.SensorError;
    // History[0] is read only when there is a sample; otherwise Latest is left untouched.
    if (drawn.Samples.SampleCount > 0)
        state.Latest = static_cast<double>(drawn.Samples.History[0].Reading);
    state.Alarm = alarmOn;
    state.LowLevel = static_cast<double>(drawn.Alarm.LoL);
    state.HighLevel = static_cast<double>(drawn.Alarm.HiL);
    state.Readings = drawn.Counters.ReadingCount;
    state.FailedReadings = drawn.Counters.FailedReadingCount;
    state.Reconnects = drawn.Counters.Reconnects;
    state.ExportErrors = drawn.Counters.ExportErrorCount;
    return state;
}

}  // namespace qm52::shell
