// SPDX-License-Identifier: GPL-3.0-or-later
// Every sensor on the bus as the sampling cycle reads it: its ROM and written identity, type,
// power supply, the user's name and calibration for it, and what its last reading gave. The
// cycle publishes one status per device found, in search order, once per cycle.
#pragma once

#include <cstdint>
#include <string>

#include "bus/ReadFailure.h"
#include "bus/SensorIdentity.h"
#include "measure/MeasureTypes.h"

namespace qm52::measure {

// Reading: the last reading counted; Error: it failed, within or after its retries; Gone:
// it stopped answering and its retries are over (its value is no longer current).
enum class SensorState : std::uint8_t { Reading, Error, Gone };

// The user's name for a sensor and the offset added to what it reads, kept in QM.ini under
// the sensor's written identity.
struct SensorCalibration {
    std::string Name;
    Temp Offset = 0.0L;
};

struct BusSensorStatus {
    bus::RomCode Rom{};
    std::string Id;                        // the sensor's written identity: 16 hex digits
    std::uint8_t SensorType = SensorNone;  // SensorNone: not a temperature sensor, never read
    bool Parasite = false;                 // Read Power Supply said so
    SensorCalibration Calibration;
    Temp Measured = InvalidTemp;  // as read this cycle, before the offset
    Temp Value = InvalidTemp;     // Measured + offset: shown, exported, fed, alarmed
    bus::ReadFailure Failure = bus::ReadFailure::None;
    SensorState State = SensorState::Reading;
    std::uint32_t FailuresInRow = 0;
    Temp Min = InvalidTemp;  // of the valid Values since the start
    Temp Max = InvalidTemp;
    std::int64_t LastValidUnixMs = 0;  // wall clock of the last valid reading; 0: none yet
};

}  // namespace qm52::measure
