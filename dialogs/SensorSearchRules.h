// SPDX-License-Identifier: GPL-3.0-or-later
// What the sensor search dialog says about a bus of several devices, without a window.
#pragma once

#include <string>
#include <vector>

#include "bus/SensorIdentity.h"

namespace qm52::dialogs {

struct SearchReport {
    std::string Result;         // "Found 3 devices:"
    std::string List;           // one line per device: its type and identity
    bus::SensorIdentity Shown;  // the sensor the window will show
};

// roms in search order; shownId the chosen sensor's identity (empty: the first temperature
// sensor). A device that is no temperature sensor is listed as such with its family.
SearchReport ReportBus(const std::vector<bus::RomCode>& roms, const std::string& shownId);

}  // namespace qm52::dialogs
