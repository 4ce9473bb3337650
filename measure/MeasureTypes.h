// SPDX-License-Identifier: GPL-3.0-or-later
// The program's types: temperatures and their range, the history, the thread's states and the
// export's pause. The state itself has owners: the measurement the two threads share is
// measure::Measurement, the sensor and its port measure::SensorPort.
#pragma once

#include <array>
#include <cstdint>

#include "bus/SensorIdentity.h"
#include "measure/DisplayColours.h"

namespace qm52::measure {

using Temp = long double;  // degrees Celsius, extended precision

inline constexpr Temp InvalidTemp = 1000.0L;  // a failed reading or an empty history entry
inline constexpr int HistorySize = 140;
inline constexpr Temp RangeTop = 125.0L;  // the sensors' measuring range
inline constexpr Temp RangeBottom = -55.0L;

// The bus tells the sensor types apart; measure::SensorPort keeps the one found.
using bus::SensorTypeCode;
using enum bus::SensorTypeCode;

enum ProcessStateCode : std::uint8_t {
    ProcessStopped = 0,
    ProcessStarting = 1,
    ProcessRunning = 2,
    ProcessFinished = 3,
};

enum SavePauseCode : std::uint8_t {
    PauseNone = 0,
    PauseRequested = 1,
    PauseAcknowledged = 2,
};

struct HistoryEntry {
    Temp Reading = InvalidTemp;
    Temp LoL = 0.0L;
    Temp HiL = 0.0L;
};

// The history with its counters and extremes, always read and written together.
struct SampleHistory {
    std::array<HistoryEntry, HistorySize> History{};
    std::uint8_t SampleIndex = 0;
    std::uint8_t SampleCount = 0;
    Temp MaxTemp = RangeTop;
    Temp MinTemp = RangeBottom;
};

// True for the states in which a sampling thread exists (1 or 2). At 0 none was started or
// the stop is under way, at 3 it has ended.
constexpr bool IsSampling(std::uint8_t processState) {
    return processState == ProcessStarting || processState == ProcessRunning;
}

}  // namespace qm52::measure
