// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/ShownSensor.h"

namespace qm52::measure {

// Picks the sensor in one pass: a matching id returns at once, while the first entry and the first
// not Gone are kept as fallbacks. Entries of type SensorNone are skipped even if their id matches.
std::optional<std::size_t> ShownSensorIndex(const std::vector<BusSensorStatus>& sensors,
                                            const std::string& shownId) {
    std::optional<std::size_t> first;
    std::optional<std::size_t> firstPresent;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (sensors[i].SensorType == SensorNone) continue;
        if (!shownId.empty() && sensors[i].Id == shownId) return i;
        if (!first) first = i;
        if (!firstPresent && sensors[i].State != SensorState::Gone) firstPresent = i;
    }
    return firstPresent ? firstPresent : first;
}

}  // namespace qm52::measure
