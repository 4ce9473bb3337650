// SPDX-License-Identifier: GPL-3.0-or-later
// Which sensor of the bus the window, the title and tempC.txt follow: the one the settings
// name, else the first temperature sensor found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "measure/BusSensors.h"

namespace qm52::measure {

// The index in sensors of the temperature sensor whose Id is shownId, else of the first
// temperature sensor; none when there is no temperature sensor.
std::optional<std::size_t> ShownSensorIndex(const std::vector<BusSensorStatus>& sensors,
                                            const std::string& shownId);

}  // namespace qm52::measure
