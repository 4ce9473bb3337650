// SPDX-License-Identifier: GPL-3.0-or-later
// owsim's one time base: line times, the latency timer and the sensor's conversion and EEPROM
// write times are all points on the monotonic clock.
#pragma once

#include <chrono>

namespace qm52::owsim {

using Clock = std::chrono::steady_clock;

}  // namespace qm52::owsim
