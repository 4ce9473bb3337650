// SPDX-License-Identifier: GPL-3.0-or-later
// The colors dialog's rules without a window: the sensor group's caption, the serial number
// text and the characters the serial number edit takes.
#pragma once

#include <QString>
#include <cstdint>

namespace qm52::dialogs {

inline constexpr char SensorDesignCaption[] = "Sensor XXX";

// The caption of the sensor group for a SensorType code; an unexpected code keeps the
// design caption.
QString SensorCaption(std::uint8_t sensorType);

// A lower-case letter arrives in upper case; control characters, digits and A to F pass;
// every other character is dropped (0).
char32_t SerialNumberChar(char32_t c);

}  // namespace qm52::dialogs
