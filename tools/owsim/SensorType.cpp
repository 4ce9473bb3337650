// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/SensorType.h"

#include <algorithm>
#include <cctype>

namespace qm52::owsim {

namespace {
// Maps each device type to its lower-case name and back. Parsing keeps no names of its own: it
// compares the input with what SensorTypeName returns for each entry of this array, so a new type
// needs an entry here as well as a case in that switch.
constexpr SensorType kTypes[] = {SensorType::Ds18b20, SensorType::Ds18s20, SensorType::Ds1820,
                                 SensorType::Other};
}

std::optional<SensorType> ParseSensorType(std::string name) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (SensorType type : kTypes) {
        if (SensorTypeName(type) == name) return type;
    }
    return std::nullopt;
}

std::string SensorTypeName(SensorType type) {
    switch (type) {
        case SensorType::Ds18b20:
            return "ds18b20";
        case SensorType::Ds18s20:
            return "ds18s20";
        case SensorType::Ds1820:
            return "ds1820";
        case SensorType::Other:
            return "other";
    }
    return "?";
}

}  // namespace qm52::owsim
