// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Scratchpad.h"

#include "tools/owsim/DallasCrc.h"

namespace qm52::owsim {

namespace {

constexpr std::uint8_t kResolutionBits = 0x60;  // configuration bits 5 and 6
constexpr std::uint8_t kConfigReadsOne = 0x1F;  // bits 0 to 4
constexpr int kResolutionShift = 5;
constexpr std::uint8_t kReserved = 0xFF;
constexpr std::uint8_t kB20Byte6 = 0x0C;         // reserved bytes 5 to 7 of a DS18B20
constexpr std::uint8_t kCountsPerDegree = 0x10;  // COUNT_PER_C of a DS18S20/DS1820
constexpr int kPowerUpB20 = 0x0550;              // 85 °C in 1/16 °C
constexpr int kPowerUpS20 = 0x00AA;              // 85 °C in 0.5 °C
constexpr int kSixteenthsPerHalf = 8;
constexpr int kSixteenthsPerDegree = 16;
constexpr int kCountRemainAtWhole = 12;  // COUNT_REMAIN for a whole degree: -0.25 + 4/16 = 0

// Division rounding toward minus infinity, as an arithmetic shift of the register would.
int FloorDiv(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void SetTemperatureWord(Scratchpad& pad, int word) {
    pad[kTempLsb] = static_cast<std::uint8_t>(word & 0xFF);
    pad[kTempMsb] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
}

}  // namespace

std::uint8_t StoredConfig(std::uint8_t written) {
    return static_cast<std::uint8_t>((written & kResolutionBits) | kConfigReadsOne);
}

int Ds18b20Resolution(const Scratchpad& pad) {
    return kMinResolution + ((pad[kConfig] & kResolutionBits) >> kResolutionShift);
}

Scratchpad PowerUpScratchpad(SensorType type, const Eeprom& eeprom) {
    Scratchpad pad{};
    pad[kTh] = eeprom.th;
    pad[kTl] = eeprom.tl;
    pad[5] = kReserved;
    pad[kCountPerC] = kCountsPerDegree;
    pad[kCountRemain] = kB20Byte6;  // also the COUNT_REMAIN that goes with 85.0 °C
    if (type == SensorType::Ds18b20) {
        SetTemperatureWord(pad, kPowerUpB20);
        pad[kConfig] = StoredConfig(eeprom.config);
    } else {
        SetTemperatureWord(pad, kPowerUpS20);
        pad[kConfig] = kReserved;
    }
    UpdateCrc(pad);
    return pad;
}

void LatchTemperature(SensorType type, int sixteenths, Scratchpad& pad) {
    if (type == SensorType::Ds18b20) {
        const int droppedBits = kMaxResolution - Ds18b20Resolution(pad);
        const int word = FloorDiv(sixteenths, 1 << droppedBits) << droppedBits;
        SetTemperatureWord(pad, word);
        // Undocumented, but what genuine parts do: byte 6 holds 0x10 minus the sixteenths
        // of the conversion, where power-up left 0x0C.
        pad[kCountRemain] = static_cast<std::uint8_t>(kCountsPerDegree - (word & 0x0F));
    } else {
        // The register holds the value to the nearest half degree (a tie goes up); TEMP_READ
        // is that register without its half-degree bit, so COUNT_REMAIN makes up the rest.
        const int halves = FloorDiv(sixteenths + kSixteenthsPerHalf / 2, kSixteenthsPerHalf);
        const int tempRead = FloorDiv(halves, 2);
        SetTemperatureWord(pad, halves);
        pad[kCountRemain] = static_cast<std::uint8_t>(kCountRemainAtWhole +
                                                      tempRead * kSixteenthsPerDegree - sixteenths);
        pad[kCountPerC] = kCountsPerDegree;
    }
    UpdateCrc(pad);
}

void UpdateCrc(Scratchpad& pad) { pad[kCrc] = DallasCrc8(pad.data(), kCrc); }

}  // namespace qm52::owsim
