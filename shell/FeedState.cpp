// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/FeedState.h"

namespace qm52::shell {

feeds::ReadingState FeedStateOf(const display::DisplaySnapshot& drawn, bool sensorFound,
                                const bus::SensorIdentity& sensor, bool alarmOn) {
    feeds::ReadingState state;
    if (sensorFound)
        state.Sensor = feeds::SensorName{bus::SensorTypeName(sensor.SensorType),
                                         bus::RomCodeText(sensor.SerialHigh, sensor.SerialLow)};
    state.Measuring = measure::IsSampling(drawn.ProcessState);
    state.SensorError = drawn.SensorError;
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
