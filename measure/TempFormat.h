// SPDX-License-Identifier: GPL-3.0-or-later
// The one text form of a temperature, and the two roundings the program uses.
#pragma once

#include <cstdint>
#include <string>

#include "measure/MeasureTypes.h"

namespace qm52::measure {

// "%0.1f" with '.' whatever the locale: decimal rounding half away from zero, taken from
// the 18 significant digits of the extended value (so 22.35 gives 22.4); never "-0.0".
std::string FormatTemp(Temp t);

// Nearest integer, an exact half to the even neighbour (the processor's default rounding).
std::int64_t RoundHalfEven(Temp x);

// x rounded to tenths with RoundHalfEven, in extended precision.
Temp RoundTenthsHalfEven(Temp x);

}  // namespace qm52::measure
