// SPDX-License-Identifier: GPL-3.0-or-later
// Which sensor of the bus the window, the title and tempC.txt follow: the one the settings
// name, else the first temperature sensor found that has not left the bus.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "measure/BusSensors.h"

namespace qm52::measure {

// The index in sensors of the temperature sensor whose Id is shownId, gone or not: the sensor
// the user chose is followed, its failure shown, never another sensor's value in its place.
// Without such a sensor, the first temperature sensor that is not Gone (a sensor swapped for
// another is followed by its successor), else the first one; none when there is none.
std::optional<std::size_t> ShownSensorIndex(const std::vector<BusSensorStatus>& sensors,
                                            const std::string& shownId);

}  // namespace qm52::measure
