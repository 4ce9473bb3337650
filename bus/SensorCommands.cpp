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
constexpr int TempLsbAt = 0;
constexpr int TempMsbAt = 1;
constexpr int ThAt = 2;
constexpr int TlAt = 3;
constexpr int ConfigAt = 4;
constexpr int CountRemainAt = 6;
constexpr int CountPerCAt = 7;
constexpr int CrcAt = 8;
constexpr std::size_t ScratchpadBytes = CrcAt + 1;

}  // namespace

bool ReadScratchpad(Scratchpad& buffer) {
    if (!OWReset()) return false;
    constexpr std::uint8_t command[] = {SkipRom, ReadScratchpadCommand};
    std::array<std::uint8_t, ScratchpadBytes> answer{};
    const bool complete = OWWriteThenRead(command, answer);
    std::copy_n(answer.begin(), buffer.size(), buffer.begin());
    return complete && answer[CrcAt] == Crc8(buffer);
}

bool ReadTempRegisters(std::uint8_t& lsb, std::uint8_t& msb, std::uint8_t& countRemain,
                       std::uint8_t& countPerC) {
    Scratchpad pad{};
    const bool ok = ReadScratchpad(pad);
    lsb = pad[TempLsbAt];
    msb = pad[TempMsbAt];
    countRemain = pad[CountRemainAt];
    countPerC = pad[CountPerCAt];
    return ok;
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
