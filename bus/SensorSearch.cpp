// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SensorSearch.h"

#include "bus/CommandCodes.h"
#include "bus/Crc8.h"
#include "bus/OneWire.h"

namespace qm52::bus {

namespace {
constexpr std::uint8_t NoFamily = 0x00;  // what a line held low reads
}  // namespace

ReadFailure ReadRom(RomCode& rom) {
    if (const ReadFailure reset = ResetFailure(ResetBus()); reset != ReadFailure::None)
        return reset;
    constexpr std::uint8_t command[] = {ReadRomCommand};
    const bool complete = OWWriteThenRead(command, rom);
    if (!complete) return ReadFailure::LostEcho;
    if (Crc8(rom) != 0) return ReadFailure::Crc;
    return rom[0] == NoFamily ? ReadFailure::NotASensor : ReadFailure::None;
}

ReadFailure SearchSensor(RomCode& rom, const Pause& pause) {
    ReadFailure failure = ReadFailure::None;
    for (int attempt = 0; attempt < SearchAttempts; ++attempt) {
        failure = ReadRom(rom);
        if (failure == ReadFailure::None) break;
        pause(SearchPauseMs);
    }
    return failure;
}

SearchResult FindSensor(const Pause& pause) {
    SearchResult result;
    RomCode rom{};
    result.Failure = SearchSensor(rom, pause);
    result.Found = result.Failure == ReadFailure::None;
    if (result.Found) result.Identity = IdentifySensor(rom);
    return result;
}

}  // namespace qm52::bus
