// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SensorReading.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bus/CommandCodes.h"
#include "bus/OneWire.h"
#include "measure/TempDecode.h"
#include "platform/Tick.h"

namespace qm52::measure {

namespace {

using bus::ReadFailure;

// Scratchpad positions.
constexpr int TempLsbAt = 0;
constexpr int TempMsbAt = 1;
constexpr int CountRemainAt = 6;
constexpr int CountPerCAt = 7;

// What the temperature registers hold from power-up until the first conversion ends: 85.0.
constexpr unsigned DS18B20PowerUpWord = 0x0550;
constexpr std::uint8_t DS18B20PowerUpByte6 = 0x0C;  // a conversion to 85.0 leaves 0x10
constexpr unsigned DS18S20PowerUpWord = 0x00AA;
constexpr std::uint8_t DS18S20PowerUpCountRemain = 0x0C;
constexpr std::uint8_t DS18S20CountPerC = 0x10;

bool IsDS18S20Kind(std::uint8_t sensorType) {
    return sensorType == SensorDS1820 || sensorType == SensorDS18S20;
}

unsigned TemperatureWord(const bus::Scratchpad& pad) {
    return (unsigned{pad[TempMsbAt]} << 8) | pad[TempLsbAt];
}

Reading FailedReading(ReadFailure failure) { return {InvalidTemp, failure}; }

bool HasDS18S20PowerUpBytes(const bus::Scratchpad& pad) {
    return TemperatureWord(pad) == DS18S20PowerUpWord &&
           pad[CountRemainAt] == DS18S20PowerUpCountRemain && pad[CountPerCAt] == DS18S20CountPerC;
}

// The same conversion read again; the bytes must be the same.
ReadFailure ConfirmScratchpad(const bus::RomCode& rom, const bus::Scratchpad& first) {
    bus::Scratchpad again{};
    if (const ReadFailure failure = bus::ReadScratchpadOf(rom, again); failure != ReadFailure::None)
        return failure;
    return again == first ? ReadFailure::None : ReadFailure::Unconfirmed;
}

}  // namespace

Reading DecodeScratchpad(std::uint8_t sensorType, const bus::Scratchpad& pad) {
    if (!IsDS18S20Kind(sensorType) && TemperatureWord(pad) == DS18B20PowerUpWord &&
        pad[CountRemainAt] == DS18B20PowerUpByte6)
        return FailedReading(ReadFailure::PowerOnValue);
    if (IsDS18S20Kind(sensorType) && pad[CountPerCAt] == 0)
        return FailedReading(ReadFailure::ZeroCount);
    const Temp t = DecodeTemperature(sensorType, pad[TempLsbAt], pad[TempMsbAt], pad[CountRemainAt],
                                     pad[CountPerCAt]);
    if (!(t >= RangeBottom && t <= RangeTop)) return FailedReading(ReadFailure::OutOfRange);
    return {t, ReadFailure::None};
}

bus::RomCode SensorRom(const bus::SensorIdentity& sensor) {
    const auto byte = [](std::uint32_t word, int at) {
        return static_cast<std::uint8_t>(word >> (8 * at));
    };
    return {byte(sensor.SerialHigh, 3), byte(sensor.SerialLow, 1),  byte(sensor.SerialLow, 2),
            byte(sensor.SerialLow, 3),  byte(sensor.SerialHigh, 0), byte(sensor.SerialHigh, 1),
            byte(sensor.SerialHigh, 2), byte(sensor.SerialLow, 0)};
}

ReadFailure ConvertOne(const bus::RomCode& rom) {
    if (const ReadFailure reset = bus::ResetFailure(bus::ResetBus()); reset != ReadFailure::None)
        return reset;
    std::array<std::uint8_t, std::tuple_size_v<bus::RomCode> + 2> command{};
    command.front() = bus::MatchRom;
    std::ranges::copy(rom, command.begin() + 1);
    command.back() = bus::ConvertT;
    return bus::OWWriteBytes(command) ? ReadFailure::None : ReadFailure::LostEcho;
}

SensorReader::SensorReader(const bus::RomCode& rom)
    : m_rom(rom), m_sensorType(bus::IdentifySensor(rom).SensorType) {}

Reading SensorReader::Read(std::uint32_t conversionWaitMs) {
    // A sensor that missed its Convert T still holds its last or its power-on value: only a
    // conversion whose every slot was echoed makes the scratchpad a reading.
    if (const ReadFailure failure = ConvertOne(m_rom); failure != ReadFailure::None)
        return Failed(failure);
    if (conversionWaitMs != 0) platform::SleepMs(conversionWaitMs);
    return ReadConverted();
}

Reading SensorReader::ReadConverted() {
    bus::Scratchpad pad{};
    if (const ReadFailure failure = bus::ReadScratchpadOf(m_rom, pad); failure != ReadFailure::None)
        return Failed(failure);
    // One corrupted scratchpad in 256 passes the CRC: where a value is suspect, a second read
    // of the same conversion must back it.
    Reading reading = DecodeScratchpad(m_sensorType, pad);
    if (reading.Valid() && (m_confirmNext || Jumps(reading))) {
        if (const ReadFailure failure = ConfirmScratchpad(m_rom, pad); failure != ReadFailure::None)
            return Failed(failure);
    }
    const bool powerUpBytes = IsDS18S20Kind(m_sensorType) && HasDS18S20PowerUpBytes(pad);
    if (reading.Valid() && powerUpBytes && !PowerUpValueCounts(reading.Value))
        reading = {InvalidTemp, ReadFailure::PowerOnValue};
    return Settle(reading, powerUpBytes);
}

Reading SensorReader::Failed(ReadFailure failure) { return Settle({InvalidTemp, failure}, false); }

Reading SensorReader::Settle(Reading reading, bool powerUpBytes) {
    if (!reading.Valid() && bus::PortLost()) reading.Failure = ReadFailure::LineLost;
    if (reading.Valid()) {
        m_lastValid = reading.Value;
        m_lastValidPowerUp = powerUpBytes;
    }
    m_confirmNext = !reading.Valid();
    return reading;
}

bool SensorReader::Jumps(const Reading& reading) const {
    return reading.Valid() && m_lastValid && std::fabs(reading.Value - *m_lastValid) > JumpLimit;
}

// A DS18S20 or DS1820 scratchpad of 85.0 with its power-up count bytes is what a sensor
// that reset instead of converting holds, byte for byte. It counts only when the reading
// right before it was valid, within a degree, and not itself such an 85.0: a sensor that
// resets at every conversion then gets at most one 85.0 past, right after a true reading
// close to it, and never feeds itself. Any other way there (the start, after a failure or a
// jump) it is a failed reading. The price: a true 85.00 held for more than one reading is a
// failure until the temperature moves a sixteenth of a degree. A second conversion would not
// help: a resetting sensor shows the same bytes again.
bool SensorReader::PowerUpValueCounts(Temp value) const {
    return !m_confirmNext && m_lastValid && !m_lastValidPowerUp &&
           std::fabs(value - *m_lastValid) <= PowerUpApproach;
}

}  // namespace qm52::measure
