// SPDX-License-Identifier: GPL-3.0-or-later
// The 32-bit millisecond tick counter and the sleep that the bus and the sampling thread use.
#pragma once

#include <cstdint>

namespace qm52::platform {

// Milliseconds of a monotonic clock, truncated to 32 bits: it wraps after 49.7 days, so
// every comparison with it is an unsigned difference.
std::uint32_t TickCount();

void SleepMs(std::uint32_t milliseconds);

}  // namespace qm52::platform
