// SPDX-License-Identifier: GPL-3.0-or-later
// One sensor's readings as a sampling cycle takes them: its scratchpad read by Match ROM with
// its ROM, decoded by its type, and the rules that keep a value the sensor did not measure
// from counting: a line held low, the power-on value, a value out of range, a jump that a
// second read does not confirm. Another sensor put in its place never answers to its ROM.
#pragma once

#include <cstdint>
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

// The ROM code an identity was made from (its serial words hold all eight bytes).
bus::RomCode SensorRom(const bus::SensorIdentity& sensor);

// Reset, Match ROM with rom, Convert T: that sensor alone starts a conversion.
bus::ReadFailure ConvertOne(const bus::RomCode& rom);

// One sensor's readings in a row. A reading right after the start, a failed reading or a
// reopened line, and one that jumps more than JumpLimit, reads the scratchpad of the same
// conversion a second time: both must agree.
class SensorReader {
  public:
    // The sensor with this ROM; its type comes from the ROM.
    explicit SensorReader(const bus::RomCode& rom);

    // This sensor's conversion alone (Match ROM), the wait (a benchmark passes 0 to time the
    // bus alone), then ReadConverted.
    Reading Read(std::uint32_t conversionWaitMs = ConversionTimeMs);

    // The scratchpad of a conversion that has ended, by Match ROM, and the rules above.
    Reading ReadConverted();

    // A reading that failed before the scratchpad was read (the conversion's command).
    Reading Failed(bus::ReadFailure failure);

    // The line was opened again: the next value is read twice before it counts.
    void LineReopened() { m_confirmNext = true; }

    const bus::RomCode& Rom() const { return m_rom; }
    std::uint8_t SensorType() const { return m_sensorType; }

  private:
    Reading Attempt();
    Reading Settle(Reading reading, bool powerUpBytes);
    bool Jumps(const Reading& reading) const;
    bool PowerUpValueCounts(Temp value) const;

    bus::RomCode m_rom;
    std::uint8_t m_sensorType;
    std::optional<Temp> m_lastValid;
    bool m_lastValidPowerUp = false;  // the last valid reading was an 85.0 with power-up bytes
    bool m_confirmNext = true;        // the start, a failure or a reopen came before this reading
};

}  // namespace qm52::measure
