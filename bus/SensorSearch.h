// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the sensors on the bus: every device by the ROM search, or the one sensor of a
// bus of one by Read ROM with its CRC check, tried up to three times. The identification of
// what was found is in SensorIdentity.h.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bus/ReadFailure.h"
#include "bus/SensorIdentity.h"
#include "platform/Tick.h"

namespace qm52::bus {

inline constexpr int SearchAttempts = 3;
inline constexpr std::uint32_t SearchPauseMs = 500;  // after every failed attempt
// More devices than an echoing adapter can serve in a round; a search that finds more (or
// keeps walking on a noisy bus) ends with SearchEndless.
inline constexpr std::size_t MaxSearchDevices = 100;

// Every device on the bus, in the order of the search (Search ROM with the discrepancy
// bookkeeping, each ROM CRC-checked). A pass that fails (its reset, an echo, every device
// lost, a ROM failing its CRC) is run again, up to SearchAttempts times, so no ROM is listed
// wrong. None with every device in `roms`; else why the last attempt of a pass failed,
// `roms` holding what was found before: the reset's failure (empty bus, bus short, no
// adapter), LostEcho, Crc, NoPresence (the devices stopped answering), SearchEndless. A
// serial line that failed itself (PortLost) stops the search at once.
ReadFailure SearchRoms(std::vector<RomCode>& roms);

// One attempt: reset, then Read ROM and eight bytes in one burst. None when a device
// answered, every echo came, the CRC of the eight bytes checks and the family is not 0x00
// (eight zero bytes pass the CRC: a line held low, never a sensor); rom holds what was read
// either way.
ReadFailure ReadRom(RomCode& rom);

// Up to SearchAttempts attempts, with pause(SearchPauseMs) after each failed one, the last
// included. None when a ROM code was read, else why the last attempt failed.
using Pause = std::function<void(std::uint32_t ms)>;
ReadFailure SearchSensor(RomCode& rom, const Pause& pause = platform::SleepMs);

// The search as the search dialog and the probe run it on the open port: SearchSensor, then
// the identification of the ROM code it read.
struct SearchResult {
    bool Found = false;
    SensorIdentity Identity;                  // only when found
    ReadFailure Failure = ReadFailure::None;  // why nothing was found
};
SearchResult FindSensor(const Pause& pause = platform::SleepMs);

}  // namespace qm52::bus
