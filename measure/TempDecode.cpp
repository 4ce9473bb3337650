// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/TempDecode.h"

#include "measure/TempFormat.h"

namespace qm52::measure {

namespace {

constexpr Temp DS18B20Step = 16.0L;             // units per degree
constexpr std::uint8_t HighestPositiveMsb = 7;  // the sign bits of the MSB start above it
constexpr long TwoToSixteen = 65536;
constexpr Temp HalfStepCorrection = 0.25L;  // of the DS18S20 extended-resolution formula

Temp DecodeDS18S20(std::uint8_t lsb, std::uint8_t msb, std::uint8_t countRemain,
                   std::uint8_t countPerC) {
    // A sensor that answers with a zero count would make the formula divide by zero.
    if (countPerC == 0) return InvalidTemp;
    const auto halfDegrees = static_cast<std::int16_t>((msb << 8) | lsb);
    // Clearing the half-degree bit and halving rounds toward minus infinity: -1 gives -1.
    const long wholeDegrees = (halfDegrees & ~1) / 2;
    const Temp t = static_cast<Temp>(wholeDegrees) - HalfStepCorrection +
                   static_cast<Temp>(countPerC - countRemain) / countPerC;
    return RoundTenthsHalfEven(t);
}

Temp DecodeDS18B20(std::uint8_t lsb, std::uint8_t msb) {
    const long raw = (long{msb} << 8) | lsb;
    const long value = msb > HighestPositiveMsb ? raw - TwoToSixteen : raw;
    return static_cast<Temp>(value) / DS18B20Step;
}

}  // namespace

Temp DecodeTemperature(std::uint8_t sensorType, std::uint8_t lsb, std::uint8_t msb,
                       std::uint8_t countRemain, std::uint8_t countPerC) {
    if (sensorType == SensorDS1820 || sensorType == SensorDS18S20)
        return DecodeDS18S20(lsb, msb, countRemain, countPerC);
    return DecodeDS18B20(lsb, msb);
}

}  // namespace qm52::measure
