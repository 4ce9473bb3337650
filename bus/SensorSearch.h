// Finding the one sensor on the bus: Read ROM with its CRC check, tried up to three times.
// The identification of what was found is in SensorIdentity.h.
#pragma once

#include <cstdint>
#include <functional>

#include "bus/SensorIdentity.h"
#include "platform/Tick.h"

namespace qm52::bus {

inline constexpr int SearchAttempts = 3;
inline constexpr std::uint32_t SearchPauseMs = 500;  // after every failed attempt

// One attempt: reset, then Read ROM and eight bytes in one burst. True when a device
// answered, every echo came and the CRC of the eight bytes checks; rom holds what was read
// either way.
bool ReadRom(RomCode& rom);

// Up to SearchAttempts attempts, with pause(SearchPauseMs) after each failed one, the last
// included. True when a ROM code was read.
using Pause = std::function<void(std::uint32_t ms)>;
bool SearchSensor(RomCode& rom, const Pause& pause = platform::SleepMs);

// The search as the search dialog and the probe run it on the open port: SearchSensor, then
// the identification of the ROM code it read.
struct SearchResult {
    bool Found = false;
    SensorIdentity Identity;  // only when found
};
SearchResult FindSensor(const Pause& pause = platform::SleepMs);

}  // namespace qm52::bus
