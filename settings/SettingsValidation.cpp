// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsValidation.h"

#include <utility>

namespace qm52::settings {

namespace {

constexpr std::uint8_t FirstPort = 1;
constexpr std::uint8_t LastPort = 4;
constexpr std::uint8_t LongestPeriodSave = 30;
constexpr std::uint8_t ShortestPeriodSave = 1;
constexpr measure::Temp LowTop = 124.0L;      // the low end stays a degree below the top
constexpr measure::Temp HighBottom = -54.0L;  // the high end stays a degree above the bottom
constexpr measure::Temp NarrowestRange = 1.0L;

}  // namespace

std::uint8_t ValidPort(std::uint8_t port) {
    return port >= FirstPort && port <= LastPort ? port : FirstPort;
}

std::uint8_t ValidPeriodSave(std::uint8_t period) {
    // Clearing the lowest bit makes the value even: 7 becomes 6, and 255 becomes 254 and then 30.
    // Since 1 becomes 0 here, the test for 0 must come last to bring it back to 1.
    period = static_cast<std::uint8_t>(period & ~1u);
    if (period > LongestPeriodSave) period = LongestPeriodSave;
    if (period == 0) period = ShortestPeriodSave;
    return period;
}

void ValidateRange(measure::Temp& low, measure::Temp& high) {
    // An end out of bounds goes to its default, not to the nearest bound: a low of 124.5 becomes
    // RangeBottom.
    if (low < measure::RangeBottom || low > LowTop) low = measure::RangeBottom;
    if (high < HighBottom || high > measure::RangeTop) high = measure::RangeTop;
    // Must precede the width test: 30 and 10 become 10 and 30, whereas unswapped their difference
    // of -20 would reset both.
    if (high < low) std::swap(low, high);
    if (high - low < NarrowestRange) {
        low = measure::RangeBottom;
        high = measure::RangeTop;
    }
}

void ValidateSettings(WindowSettings& window, measure::Measurement& measurement) {
    window.Port = ValidPort(window.Port);
    measurement.PeriodSave = ValidPeriodSave(measurement.PeriodSave);
    ValidateRange(window.LoT, window.HiT);
    // ValidateRange changes plain Temp variables, so the levels pass through locals and are
    // written back.
    measure::Temp low = measurement.LoL;
    measure::Temp high = measurement.HiL;
    ValidateRange(low, high);
    measurement.LoL = low;
    measurement.HiL = high;
}

}  // namespace qm52::settings
