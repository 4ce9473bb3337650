// SPDX-License-Identifier: GPL-3.0-or-later
// The device models owsim plays and their names on the command line: three temperature
// sensors and a device that is none (it answers reset, Read ROM and the search, nothing else).
#pragma once

#include <optional>
#include <string>

namespace qm52::owsim {

enum class SensorType { Ds18b20, Ds18s20, Ds1820, Other };

// "ds18b20", "ds18s20", "ds1820" or "other", any case.
std::optional<SensorType> ParseSensorType(std::string name);
std::string SensorTypeName(SensorType type);

}  // namespace qm52::owsim
