// SPDX-License-Identifier: GPL-3.0-or-later
// The rules for a sensor's written identity and its user-given name. The identity is the one
// text that names a sensor in files, topics, labels and QM.ini; the name is plain text for
// people, never part of a path or a topic, and is made safe to show and to escape before it is
// kept anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm52::measure {

inline constexpr std::size_t SensorIdLength = 16;
// Characters (code points) a name keeps; a longer one is cut.
inline constexpr std::size_t MaxSensorNameLength = 64;
// The calibration offsets a user may set, in °C either way: a sensor further off than this is
// broken, not in need of calibration.
inline constexpr double MaxCalibrationOffset = 10.0;

// Exactly sixteen upper-case hexadecimal digits, as bus::RomCodeText writes a ROM code.
bool IsSensorId(std::string_view text);

// The identity in its one written form when text is one in either case; empty otherwise.
std::string NormalSensorId(std::string_view text);

// The name as it is kept: valid UTF-8 (a byte that is not becomes U+FFFD), every control
// character and line or paragraph separator a space, no blanks at either end, at most
// MaxSensorNameLength characters.
std::string PlainSensorName(std::string_view text);

// A finite offset within MaxCalibrationOffset either way.
bool IsValidCalibrationOffset(double offset);

}  // namespace qm52::measure
