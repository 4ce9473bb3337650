// SPDX-License-Identifier: GPL-3.0-or-later
// The temperature from the four scratchpad bytes, decoded by sensor type as the sampling
// thread does it.
#pragma once

#include <cstdint>

#include "measure/MeasureTypes.h"

namespace qm52::measure {

// DS1820/DS18S20 (types 1, 2): extended resolution from COUNT_REMAIN and COUNT_PER_C,
// rounded to tenths half to even; a COUNT_PER_C of 0 gives InvalidTemp. Every other type:
// 1/16 degree two's complement, unrounded.
Temp DecodeTemperature(std::uint8_t sensorType, std::uint8_t lsb, std::uint8_t msb,
                       std::uint8_t countRemain, std::uint8_t countPerC);

}  // namespace qm52::measure
