// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SensorReading.h"

#include <cmath>

#include "bus/CommandCodes.h"
#include "bus/OneWire.h"
#include "bus/SensorSearch.h"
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

Reading Failed(ReadFailure failure) { return {InvalidTemp, failure}; }

// The same conversion read again; the bytes must be the same.
ReadFailure ConfirmScratchpad(const bus::Scratchpad& first) {
    bus::Scratchpad again{};
    if (const ReadFailure failure = bus::ReadScratchpadChecked(again); failure != ReadFailure::None)
        return failure;
    return again == first ? ReadFailure::None : ReadFailure::Unconfirmed;
}

}  // namespace

Reading DecodeScratchpad(std::uint8_t sensorType, const bus::Scratchpad& pad) {
    if (!IsDS18S20Kind(sensorType) && TemperatureWord(pad) == DS18B20PowerUpWord &&
        pad[CountRemainAt] == DS18B20PowerUpByte6)
        return Failed(ReadFailure::PowerOnValue);
    if (IsDS18S20Kind(sensorType) && pad[CountPerCAt] == 0) return Failed(ReadFailure::ZeroCount);
    const Temp t = DecodeTemperature(sensorType, pad[TempLsbAt], pad[TempMsbAt], pad[CountRemainAt],
                                     pad[CountPerCAt]);
    if (!(t >= RangeBottom && t <= RangeTop)) return Failed(ReadFailure::OutOfRange);
    return {t, ReadFailure::None};
}

SensorReader::SensorReader(const bus::SensorIdentity& sensor, NewSensor newSensor)
    : m_sensor(sensor), m_newSensor(std::move(newSensor)) {}

Reading SensorReader::Read(std::uint32_t conversionWaitMs) {
    Reading reading = Attempt(conversionWaitMs);
    if (!reading.Valid() && bus::PortLost()) reading.Failure = ReadFailure::LineLost;
    if (reading.Valid()) m_lastValid = reading.Value;
    m_checkSensor = !reading.Valid();
    return reading;
}

Reading SensorReader::Attempt(std::uint32_t conversionWaitMs) {
    // A sensor that missed its Convert T still holds its last or its power-on value: only a
    // conversion whose every slot was echoed makes the scratchpad a reading.
    if (const ReadFailure reset = bus::ResetFailure(bus::ResetBus()); reset != ReadFailure::None)
        return Failed(reset);
    constexpr std::uint8_t convert[] = {bus::SkipRom, bus::ConvertT};
    if (!bus::OWWriteBytes(convert)) return Failed(ReadFailure::LostEcho);
    if (conversionWaitMs != 0) platform::SleepMs(conversionWaitMs);
    bus::Scratchpad pad{};
    if (const ReadFailure failure = bus::ReadScratchpadChecked(pad); failure != ReadFailure::None)
        return Failed(failure);

    // One corrupted scratchpad in 256 passes the CRC: where a value is suspect, the ROM (the
    // sensor may not be the one whose type decoded it) and a second read of the same
    // conversion must back it.
    Reading reading = DecodeScratchpad(m_sensor.SensorType, pad);
    if (m_checkSensor || Jumps(reading)) {
        if (const ReadFailure failure = CheckSensor(); failure != ReadFailure::None)
            return Failed(failure);
        reading = DecodeScratchpad(m_sensor.SensorType, pad);
        if (!reading.Valid()) return reading;
        if (const ReadFailure failure = ConfirmScratchpad(pad); failure != ReadFailure::None)
            return Failed(failure);
    }
    if (reading.Valid() && IsDS18S20Kind(m_sensor.SensorType) &&
        !PowerUpValueCounts(pad, reading.Value))
        return Failed(ReadFailure::PowerOnValue);
    return reading;
}

bool SensorReader::Jumps(const Reading& reading) const {
    return reading.Valid() && m_lastValid && std::fabs(reading.Value - *m_lastValid) > JumpLimit;
}

// Reads the ROM again; another family or serial is another sensor, identified here.
ReadFailure SensorReader::CheckSensor() {
    bus::RomCode rom{};
    if (const ReadFailure failure = bus::ReadRom(rom); failure != ReadFailure::None) return failure;
    const bus::SensorIdentity found = bus::IdentifySensor(rom);
    if (found.SerialHigh == m_sensor.SerialHigh && found.SerialLow == m_sensor.SerialLow)
        return ReadFailure::None;
    m_sensor = found;
    m_lastValid.reset();  // the old sensor's readings say nothing about this one
    if (m_newSensor) m_newSensor(found);
    return ReadFailure::None;
}

// A DS18S20 or DS1820 scratchpad of 85.0 with its power-up count bytes is what a sensor
// that reset instead of converting holds, byte for byte. It counts only when the valid
// reading right before it was already close; any other way there (the start, after a
// failure or a jump) it is a failed reading, so a false 85 is never shown, at the price of
// a true 85.00 being unreadable until the temperature moves a sixteenth of a degree.
bool SensorReader::PowerUpValueCounts(const bus::Scratchpad& pad, Temp value) const {
    const bool powerUpBytes = TemperatureWord(pad) == DS18S20PowerUpWord &&
                              pad[CountRemainAt] == DS18S20PowerUpCountRemain &&
                              pad[CountPerCAt] == DS18S20CountPerC;
    if (!powerUpBytes) return true;
    return !m_checkSensor && m_lastValid && std::fabs(value - *m_lastValid) <= PowerUpApproach;
}

}  // namespace qm52::measure
