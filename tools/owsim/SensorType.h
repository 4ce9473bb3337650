// SPDX-License-Identifier: GPL-3.0-or-later
// The three sensor models owsim plays and their names on the command line.
#pragma once

#include <optional>
#include <string>

namespace qm52::owsim {

enum class SensorType { Ds18b20, Ds18s20, Ds1820 };

// "ds18b20", "ds18s20" or "ds1820", any case.
std::optional<SensorType> ParseSensorType(std::string name);
std::string SensorTypeName(SensorType type);

}  // namespace qm52::owsim
