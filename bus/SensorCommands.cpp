// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SensorCommands.h"

#include <algorithm>
#include <span>

#include "bus/CommandCodes.h"
#include "bus/Crc8.h"
#include "bus/OneWire.h"
#include "platform/Tick.h"

namespace qm52::bus {

namespace {

// Builds each sensor command as one burst that follows a bus reset, and turns the echoes into a
// ReadFailure or plain values. Both scratchpad reads run through ReadScratchpadAfter and differ
// only in how they select the sensor and what silence means. The configuration functions build on
// the checked read: WriteConfig trusts the read-back rather than the write. No state is kept
// between calls, so the caller must let a conversion finish before it reads the result.
constexpr std::uint8_t ReservedConfig = 0xFF;   // byte 4 of a DS1820/DS18S20
constexpr std::uint8_t ResolutionBits = 0x60;   // both set: 12 bits on a DS18B20
constexpr std::uint32_t CopyScratchpadMs = 10;  // EEPROM write time

// Scratchpad positions.
constexpr int ThAt = 2;
constexpr int TlAt = 3;
constexpr int ConfigAt = 4;
constexpr int CrcAt = 8;
constexpr std::size_t ScratchpadBytes = CrcAt + 1;

constexpr std::uint8_t NoAnswer = 0xFF;  // what read slots give that no device drives
constexpr std::size_t RomBytes = std::tuple_size_v<RomCode>;
constexpr std::size_t CommandBits = 8;

enum class Silence : std::uint8_t { IsCrc, IsNoPresence };

// Reset, then `command` (the ROM command that selects, and Read Scratchpad) and the nine
// bytes in one burst; the checks of ReadScratchpadChecked. Nine bytes of 0xFF fail the CRC;
// after Match ROM they say that no device answered.
ReadFailure ReadScratchpadAfter(std::span<const std::uint8_t> command, Silence silence,
                                Scratchpad& buffer) {
    if (const ReadFailure reset = ResetFailure(ResetBus()); reset != ReadFailure::None)
        return reset;
    std::array<std::uint8_t, ScratchpadBytes> answer{};
    const bool complete = OWWriteThenRead(command, answer);
    // Copied before the checks, so after a failed check the caller's buffer holds the bytes
    // received, not its earlier contents. The CRC stays behind in the ninth byte of answer.
    std::copy_n(answer.begin(), buffer.size(), buffer.begin());
    if (!complete) return ReadFailure::LostEcho;
    const auto all = [&answer](std::uint8_t value) {
        return std::ranges::all_of(answer, [value](std::uint8_t b) { return b == value; });
    };
    // Has to come before the CRC check, which nine bytes of 0xFF would also fail, hiding an absent
    // sensor behind a CRC error.
    if (silence == Silence::IsNoPresence && all(NoAnswer)) return ReadFailure::NoPresence;
    if (answer[CrcAt] != Crc8(buffer)) return ReadFailure::Crc;
    return all(0) ? ReadFailure::BusShort : ReadFailure::None;
}

// Match ROM, the eight ROM bytes, then `function`.
std::array<std::uint8_t, RomBytes + 2> MatchRomThen(const RomCode& rom, std::uint8_t function) {
    std::array<std::uint8_t, RomBytes + 2> command{};
    command.front() = MatchRom;
    std::ranges::copy(rom, command.begin() + 1);
    command.back() = function;
    return command;
}

}  // namespace

ReadFailure ReadScratchpadChecked(Scratchpad& buffer) {
    constexpr std::uint8_t command[] = {SkipRom, ReadScratchpadCommand};
    return ReadScratchpadAfter(command, Silence::IsCrc, buffer);
}

ReadFailure ConvertAll() {
    if (const ReadFailure reset = ResetFailure(ResetBus()); reset != ReadFailure::None)
        return reset;
    constexpr std::uint8_t command[] = {SkipRom, ConvertT};
    return OWWriteBytes(command) ? ReadFailure::None : ReadFailure::LostEcho;
}

ReadFailure ReadScratchpadOf(const RomCode& rom, Scratchpad& buffer) {
    // The command array is a temporary that lives until the call returns, long enough for the span
    // that views it.
    return ReadScratchpadAfter(MatchRomThen(rom, ReadScratchpadCommand), Silence::IsNoPresence,
                               buffer);
}

ReadFailure ReadPowerSupply(const RomCode& rom, bool& parasite) {
    if (const ReadFailure reset = ResetFailure(ResetBus()); reset != ReadFailure::None)
        return reset;
    const auto command = MatchRomThen(rom, ReadPowerSupplyCommand);
    // Ten command bytes of eight bits and one read slot make 81 slots.
    std::array<std::uint8_t, command.size() * CommandBits + 1> slots{};
    // Bits go out least significant first: slot 11 carries bit 3 of command byte 1.
    for (std::size_t bit = 0; bit < command.size() * CommandBits; ++bit)
        slots[bit] = (command[bit / CommandBits] >> (bit % CommandBits)) & 1;
    slots.back() = 1;  // the read slot
    if (!OWTouchBits(slots)) return ReadFailure::LostEcho;
    // The exchange has replaced the sent bits with their echoes. On the failure returns above,
    // parasite keeps the caller's value.
    parasite = slots.back() == 0;
    return ReadFailure::None;
}

bool ReadScratchpad(Scratchpad& buffer) {
    return ReadScratchpadChecked(buffer) == ReadFailure::None;
}

bool ReadConfigRegisters(std::uint8_t& th, std::uint8_t& tl, std::uint8_t& config) {
    Scratchpad pad{};
    const bool ok = ReadScratchpad(pad);
    // The outputs are set even when the read failed, and are zero when the reset found no device,
    // so callers must test the result before using them.
    th = pad[ThAt];
    tl = pad[TlAt];
    config = pad[ConfigAt];
    return ok;
}

void WriteConfig(std::uint8_t sensorType, std::uint8_t th, std::uint8_t tl, std::uint8_t config) {
    // Forced before the write so that the comparison below expects the value these sensors read
    // back.
    if (sensorType != SensorDS18B20) config = ReservedConfig;
    if (OWReset()) {
        const std::uint8_t write[] = {SkipRom, WriteScratchpadCommand, th, tl, config};
        OWWriteBytes(write);
    }
    std::uint8_t thRead = 0;
    std::uint8_t tlRead = 0;
    std::uint8_t configRead = 0;
    if (!ReadConfigRegisters(thRead, tlRead, configRead)) return;
    // The EEPROM is touched only when all three bytes match; after a garbled write it keeps its
    // old contents.
    if (thRead != th || tlRead != tl || configRead != config) return;
    if (OWReset()) {
        constexpr std::uint8_t copy[] = {SkipRom, CopyScratchpadCommand};
        OWWriteBytes(copy);
        // Blocks the calling thread so that no later command from it reaches the sensor during the
        // EEPROM write.
        platform::SleepMs(CopyScratchpadMs);
    }
}

void EnsureTwelveBitResolution(std::uint8_t sensorType) {
    if (sensorType != SensorDS18B20) return;
    std::uint8_t th = 0;
    std::uint8_t tl = 0;
    std::uint8_t config = 0;
    if (!ReadConfigRegisters(th, tl, config)) return;
    // Both bits must be set: 0x3F masks to 0x20 and is rewritten as 0x7F, while 0x7F passes and
    // spares the EEPROM a write.
    if ((config & ResolutionBits) != ResolutionBits)
        WriteConfig(sensorType, th, tl, config | ResolutionBits);
}

}  // namespace qm52::bus
