// SPDX-License-Identifier: GPL-3.0-or-later
// The repairs applied to the settings right after they are read, in the order they run.
#pragma once

#include <cstdint>

#include "measure/Measurement.h"
#include "settings/Settings.h"

namespace qm52::settings {

// A port number other than 1 to 4 becomes 1.
std::uint8_t ValidPort(std::uint8_t port);

// Odd values round down to even, then at most 30, and 0 becomes 1: 1 or an even 2 to 30.
std::uint8_t ValidPeriodSave(std::uint8_t period);

// A scale or an alarm range: each end within its bounds (else its default), the two swapped
// when reversed, both reset when they lie less than one degree apart.
void ValidateRange(measure::Temp& low, measure::Temp& high);

// Applies the repairs to the window's Port and scale LoT/HiT and to PeriodSave and LoL/HiL of
// measurement.
void ValidateSettings(WindowSettings& window, measure::Measurement& measurement);

}  // namespace qm52::settings
