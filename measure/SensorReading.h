// SPDX-License-Identifier: GPL-3.0-or-later
// One temperature reading of the sensor as a sampling cycle takes it (conversion, wait,
// scratchpad, decoding by sensor type) and the rules that keep a value the sensor did not
// measure from counting: a line held low, the power-on value, a value out of range, a jump
// that a second read does not confirm, another sensor put in place of the one found.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "bus/ReadFailure.h"
#include "bus/SensorCommands.h"
#include "bus/SensorIdentity.h"
#include "measure/MeasureTypes.h"

namespace qm52::measure {

inline constexpr std::uint32_t ConversionTimeMs = 750;  // a 12-bit conversion
// Failed readings in a row that the sampling thread (or the probe) retries without reporting.
inline constexpr std::uint8_t SilentRetries = 2;
// A reading further than this from the last valid one is read a second time before it counts.
inline constexpr Temp JumpLimit = 5.0L;
// A DS18S20/DS1820 85.0 with the power-up bytes counts only this close to a valid reading
// just before it: its scratchpad cannot tell a conversion from a reset.
inline constexpr Temp PowerUpApproach = 1.0L;

struct Reading {
    Temp Value = InvalidTemp;
    bus::ReadFailure Failure = bus::ReadFailure::None;
    bool Valid() const { return Failure == bus::ReadFailure::None; }
};

// The temperature in a scratchpad by sensor type, or why it is none: a DS18B20 power-on
// value (0x0550 with byte 6 = 0x0C; a conversion to 85.0 leaves 0x10 there), a count per
// degree of 0, a value outside -55 to +125.
Reading DecodeScratchpad(std::uint8_t sensorType, const bus::Scratchpad& pad);

// The sensor's readings in a row, as the sampling thread and the probe take them. A reading
// right after the start, a failed reading or a reopened line, and one that jumps more than
// JumpLimit, reads the ROM again (another sensor is identified before its scratchpad is
// decoded) and reads the scratchpad of the same conversion a second time: both must agree.
class SensorReader {
  public:
    using NewSensor = std::function<void(const bus::SensorIdentity&)>;

    // `sensor` is the one the search found (its type and serial words count); newSensor is
    // told of another one found in its place.
    explicit SensorReader(const bus::SensorIdentity& sensor, NewSensor newSensor = {});

    // Reset, Skip ROM, Convert T, the wait (a benchmark passes 0 to time the bus alone), the
    // scratchpad and the rules above.
    Reading Read(std::uint32_t conversionWaitMs = ConversionTimeMs);

    // The line was opened again: whatever is on it now is checked before its value counts.
    void LineReopened() { m_checkSensor = true; }

    std::uint8_t SensorType() const { return m_sensor.SensorType; }

  private:
    Reading Attempt(std::uint32_t conversionWaitMs);
    bool Jumps(const Reading& reading) const;
    bus::ReadFailure CheckSensor();
    bool PowerUpValueCounts(const bus::Scratchpad& pad, Temp value) const;

    bus::SensorIdentity m_sensor;
    NewSensor m_newSensor;
    std::optional<Temp> m_lastValid;
    bool m_checkSensor = true;  // the start, a failure or a reopen came before this reading
};

}  // namespace qm52::measure
