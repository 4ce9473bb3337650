// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SensorCommands.h"

#include <algorithm>

#include "bus/CommandCodes.h"
#include "bus/Crc8.h"
#include "bus/OneWire.h"
#include "bus/SensorIdentity.h"
#include "platform/Tick.h"

namespace qm52::bus {

namespace {

constexpr std::uint8_t ReservedConfig = 0xFF;   // byte 4 of a DS1820/DS18S20
constexpr std::uint8_t ResolutionBits = 0x60;   // both set: 12 bits on a DS18B20
constexpr std::uint32_t CopyScratchpadMs = 10;  // EEPROM write time

// Scratchpad positions.
constexpr int ThAt = 2;
constexpr int TlAt = 3;
constexpr int ConfigAt = 4;
constexpr int CrcAt = 8;
constexpr std::size_t ScratchpadBytes = CrcAt + 1;

}  // namespace

ReadFailure ReadScratchpadChecked(Scratchpad& buffer) {
    if (const ReadFailure reset = ResetFailure(ResetBus()); reset != ReadFailure::None)
        return reset;
    constexpr std::uint8_t command[] = {SkipRom, ReadScratchpadCommand};
    std::array<std::uint8_t, ScratchpadBytes> answer{};
    const bool complete = OWWriteThenRead(command, answer);
    std::copy_n(answer.begin(), buffer.size(), buffer.begin());
    if (!complete) return ReadFailure::LostEcho;
    if (answer[CrcAt] != Crc8(buffer)) return ReadFailure::Crc;
    const bool allZero = std::ranges::all_of(answer, [](std::uint8_t b) { return b == 0; });
    return allZero ? ReadFailure::BusShort : ReadFailure::None;
}

bool ReadScratchpad(Scratchpad& buffer) {
    return ReadScratchpadChecked(buffer) == ReadFailure::None;
}

bool ReadConfigRegisters(std::uint8_t& th, std::uint8_t& tl, std::uint8_t& config) {
    Scratchpad pad{};
    const bool ok = ReadScratchpad(pad);
    th = pad[ThAt];
    tl = pad[TlAt];
    config = pad[ConfigAt];
    return ok;
}

void WriteConfig(std::uint8_t sensorType, std::uint8_t th, std::uint8_t tl, std::uint8_t config) {
    if (sensorType != SensorDS18B20) config = ReservedConfig;
    if (OWReset()) {
        const std::uint8_t write[] = {SkipRom, WriteScratchpadCommand, th, tl, config};
        OWWriteBytes(write);
    }
    std::uint8_t thRead = 0;
    std::uint8_t tlRead = 0;
    std::uint8_t configRead = 0;
    if (!ReadConfigRegisters(thRead, tlRead, configRead)) return;
    if (thRead != th || tlRead != tl || configRead != config) return;
    if (OWReset()) {
        constexpr std::uint8_t copy[] = {SkipRom, CopyScratchpadCommand};
        OWWriteBytes(copy);
        platform::SleepMs(CopyScratchpadMs);
    }
}

void EnsureTwelveBitResolution(std::uint8_t sensorType) {
    if (sensorType != SensorDS18B20) return;
    std::uint8_t th = 0;
    std::uint8_t tl = 0;
    std::uint8_t config = 0;
    if (!ReadConfigRegisters(th, tl, config)) return;
    if ((config & ResolutionBits) != ResolutionBits)
        WriteConfig(sensorType, th, tl, config | ResolutionBits);
}

}  // namespace qm52::bus
