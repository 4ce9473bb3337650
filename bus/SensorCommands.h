// SPDX-License-Identifier: GPL-3.0-or-later
// The DS18x20 commands the program uses: on the one sensor of a bus, selected with Skip ROM,
// the scratchpad read with its CRC check and the verified write of the alarm and config
// bytes; on a bus of several, the broadcast conversion and, per sensor selected with Match
// ROM, the scratchpad read and the power supply.
#pragma once

#include <array>
#include <cstdint>

#include "bus/ReadFailure.h"
#include "bus/SensorIdentity.h"

namespace qm52::bus {

// Scratchpad bytes 0 to 7; byte 8, the CRC, is checked and not kept.
using Scratchpad = std::array<std::uint8_t, 8>;

// Reset, then Skip ROM, Read Scratchpad and nine bytes in one burst. None when a device
// answered, every echo came and the ninth byte is the CRC of the eight. Nine zero bytes
// pass the CRC but are a line held low (a sensor's reserved bytes are never all zero): a
// bus short. Without presence the buffer is left untouched.
ReadFailure ReadScratchpadChecked(Scratchpad& buffer);

// Reset, then Skip ROM and Convert T: every sensor on the bus starts its conversion at once.
// None when a device answered and every echo came; the caller waits for the conversion.
ReadFailure ConvertAll();

// Reset, then Match ROM with the eight bytes of `rom`, Read Scratchpad and nine bytes, all in
// one burst, checked as ReadScratchpadChecked checks. Nine bytes of 0xFF are no answer (the
// sensor left the bus or missed its ROM): NoPresence.
ReadFailure ReadScratchpadOf(const RomCode& rom, Scratchpad& buffer);

// Reset, then Match ROM with `rom`, Read Power Supply and one read slot, in one burst: a
// sensor powered from the data line holds the slot low. None when every echo came.
ReadFailure ReadPowerSupply(const RomCode& rom, bool& parasite);

// ReadScratchpadChecked succeeded.
bool ReadScratchpad(Scratchpad& buffer);

// Scratchpad bytes 2, 3 and 4: TH, TL and the configuration (reserved 0xFF on the DS18S20).
bool ReadConfigRegisters(std::uint8_t& th, std::uint8_t& tl, std::uint8_t& config);

// Writes TH, TL and config (0xFF for every sensor type but the DS18B20), reads them back and,
// when they match, copies the scratchpad into the sensor's EEPROM and waits for its write.
// Reports nothing.
void WriteConfig(std::uint8_t sensorType, std::uint8_t th, std::uint8_t tl, std::uint8_t config);

// The Start command's step: a DS18B20 not yet at 12-bit resolution is set to it, keeping
// its alarm bytes. Other sensor types are left alone.
void EnsureTwelveBitResolution(std::uint8_t sensorType);

}  // namespace qm52::bus
