// SPDX-License-Identifier: GPL-3.0-or-later
// Why a reading or a search came back without a value, for whoever has to say so: the
// sampling thread, the search and the probe.
#pragma once

#include <cstdint>

#include "bus/OneWire.h"

namespace qm52::bus {

enum class ReadFailure : std::uint8_t {
    None,
    NoEcho,         // the reset pulse came not back: no adapter, or the line is gone
    BusShort,       // the data line is held low: every echo is 0x00
    NoPresence,     // nothing answered the reset
    LostEcho,       // an exchange came back incomplete
    Crc,            // a CRC that does not check
    NotASensor,     // a ROM code with family 0x00
    PowerOnValue,   // the scratchpad still holds the power-on 85 degrees: no conversion ran
    ZeroCount,      // a DS18S20/DS1820 count per degree of 0
    OutOfRange,     // outside the sensors' -55 to +125 degrees
    Unconfirmed,    // a second read of the same conversion disagreed
    LineLost,       // the serial line itself failed (hang-up, I/O error)
    SearchEndless,  // the ROM search did not end: a noisy bus, or more devices than it takes
};

// None for a presence pulse, else what the reset's echo says went wrong.
ReadFailure ResetFailure(ResetEcho echo);

// A short text for messages: "bus short", "no presence pulse", ...
const char* ReadFailureText(ReadFailure failure);

}  // namespace qm52::bus
