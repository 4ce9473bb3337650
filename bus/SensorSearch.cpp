// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SensorSearch.h"

#include <algorithm>
#include <vector>

#include "bus/CommandCodes.h"
#include "bus/Crc8.h"
#include "bus/OneWire.h"

namespace qm52::bus {

namespace {

constexpr std::uint8_t NoFamily = 0x00;  // what a line held low reads
constexpr int RomBits = 64;
constexpr int CommandBits = 8;
constexpr std::uint32_t LateEchoWaitMs = 50;  // the bus's echo budget of one exchange

bool RomBit(const RomCode& rom, int bit) { return ((rom[bit / 8] >> (bit % 8)) & 1) != 0; }

void SetRomBit(RomCode& rom, int bit, bool value) {
    if (value) rom[bit / 8] |= static_cast<std::uint8_t>(1U << (bit % 8));
}

// Where the walk through the ROM tree stands between passes.
struct SearchPath {
    RomCode last{};      // the ROM the previous pass found
    int branchBit = -1;  // the bit at which this pass takes the 1 branch; -1: none left
};

// How one pass ended, beyond the failures a caller sees.
struct PassResult {
    ReadFailure failure = ReadFailure::None;
    bool again = false;     // a pass worth running again: a bad ROM or every device lost
    int lastZeroFork = -1;  // the last bit where both branches had devices and 0 was taken
};

PassResult Failed(ReadFailure failure, bool again) { return {failure, again, -1}; }

// The direction a pass takes at `bit` on the part of its path known before it starts: the
// previous ROM's bit before the branch bit, 1 at the branch bit.
bool PlannedDirection(const SearchPath& path, int bit) {
    return bit < path.branchBit ? RomBit(path.last, bit) : true;
}

// One pass: reset, Search ROM, then per bit two read slots (the bit and its complement) and
// the direction slot. Up to the branch bit the directions are known before the pass, so
// with `planned` those triplets go out in one burst with the command and the read pair of
// the first bit not known. From there the direction of bit k rides in one burst with the
// read slots of bit k + 1: one round trip per bit, the least an echoing adapter allows, as
// the echoes of the two read slots decide the direction. The last direction is never sent
// (the next reset ends the pass for every device). Without `planned` no direction goes out
// ahead, so the walk copes with a device gone from the known path.
PassResult SearchPass(const SearchPath& path, bool planned, RomCode& rom) {
    // A reset that fails between passes may be a disturbance, or a late echo of the last
    // pass read as its answer: worth a pass again too.
    if (const ReadFailure reset = ResetFailure(ResetBus()); reset != ReadFailure::None)
        return Failed(reset, !PortLost());
    const int known = planned ? path.branchBit + 1 : 0;
    std::vector<std::uint8_t> slots;
    for (int bit = 0; bit < CommandBits; ++bit) slots.push_back((SearchRomCommand >> bit) & 1);
    for (int bit = 0; bit <= known && bit < RomBits; ++bit) {
        slots.insert(slots.end(), {1, 1});
        if (bit < known && bit + 1 < RomBits) slots.push_back(PlannedDirection(path, bit));
    }
    if (!OWTouchBits(slots)) return Failed(ReadFailure::LostEcho, !PortLost());
    std::size_t pair = CommandBits;  // where the echoes of the next read pair are in `slots`
    rom = {};
    PassResult result;
    for (int bit = 0; bit < RomBits; ++bit) {
        const bool idBit = slots[pair] != 0;
        const bool complementBit = slots[pair + 1] != 0;
        // Both read 1: no device is left on this branch (one went, or noise misled us).
        if (idBit && complementBit) return Failed(ReadFailure::NoPresence, true);
        bool direction = idBit;
        if (idBit == complementBit) {  // both 0: devices on both branches
            direction = bit < path.branchBit ? RomBit(path.last, bit) : bit == path.branchBit;
            if (!direction) result.lastZeroFork = bit;
        }
        // A direction sent ahead that the echoes do not bear out: the devices left the path.
        if (bit < known && direction != PlannedDirection(path, bit))
            return Failed(ReadFailure::NoPresence, true);
        SetRomBit(rom, bit, direction);
        if (bit + 1 == RomBits) break;
        if (bit < known) {
            pair += 3;
            continue;
        }
        slots = {static_cast<std::uint8_t>(direction), 1, 1};
        if (!OWTouchBits(slots)) return Failed(ReadFailure::LostEcho, !PortLost());
        pair = 1;
    }
    if (Crc8(rom) != 0 || rom[0] == NoFamily) return Failed(ReadFailure::Crc, true);
    return result;
}

// A pass run until it finds a ROM or has failed SearchAttempts times, the known part of its
// path sent ahead in the first attempt only. After a lost echo it waits out an echo's budget
// first, so that an echo come late is purged by the next exchange rather than read as its
// answer.
PassResult SearchPassWithRetries(const SearchPath& path, RomCode& rom) {
    PassResult result;
    for (int attempt = 0; attempt < SearchAttempts; ++attempt) {
        result = SearchPass(path, attempt == 0, rom);
        if (!result.again) break;
        if (result.failure == ReadFailure::LostEcho) platform::SleepMs(LateEchoWaitMs);
    }
    return result;
}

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

ReadFailure SearchRoms(std::vector<RomCode>& roms) {
    roms.clear();
    SearchPath path;
    // Each pass finds one device; a noisy bus can make the walk go on, so passes are counted.
    for (std::size_t pass = 0; pass < MaxSearchDevices; ++pass) {
        RomCode rom{};
        const PassResult result = SearchPassWithRetries(path, rom);
        if (result.failure != ReadFailure::None) return result.failure;
        if (std::ranges::find(roms, rom) == roms.end()) roms.push_back(rom);
        if (result.lastZeroFork < 0) return ReadFailure::None;
        path = {rom, result.lastZeroFork};
    }
    return ReadFailure::SearchEndless;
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
