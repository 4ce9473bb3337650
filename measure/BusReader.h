// SPDX-License-Identifier: GPL-3.0-or-later
// Every device on the bus as one pass of the sampling cycle reads it: the devices the search
// found, in search order, one conversion for all of them, one wait, then each temperature
// sensor's scratchpad by Match ROM through its own SensorReader. Sensors powered from the data
// line convert one at a time, the line left idle through the conversion: an echoing adapter
// has no strong pull-up to feed several at once.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bus/ReadFailure.h"
#include "bus/SensorIdentity.h"
#include "measure/SensorReading.h"

namespace qm52::measure {

// What one pass gave for one device. A device that is not a temperature sensor (SensorNone)
// is listed but never read.
struct SensorResult {
    bus::RomCode Rom{};
    std::uint8_t SensorType = SensorNone;
    bool Parasite = false;
    Reading Result;
};

class BusReader {
  public:
    // Reads `known` (the sensors found before, such as the one the search dialog found) until
    // a search finds the rest.
    explicit BusReader(const std::vector<bus::RomCode>& known = {});

    // Search ROM over the whole bus. The first search puts the devices in its order (a known
    // one it did not find stays, after them); a later one adds the devices not yet known, each
    // temperature sensor with its power supply. Devices it does not find stay: their reads
    // fail until they answer again. None, or why the search stopped (what it found before is
    // kept).
    bus::ReadFailure Search();

    // One pass: the conversion of every temperature sensor, one wait of conversionWaitMs for
    // the powered ones and the first parasite one, one more for each further parasite one,
    // and each sensor's checked reading, in the devices' order.
    std::vector<SensorResult> ReadAll(std::uint32_t conversionWaitMs);

    // The line was opened again: every sensor's next value is read twice before it counts.
    void LineReopened();

    std::size_t DeviceCount() const { return m_devices.size(); }

  private:
    struct Device {
        bus::RomCode Rom{};
        std::uint8_t SensorType = SensorNone;
        bool Parasite = false;
        std::optional<SensorReader> Reader;  // temperature sensors only
    };
    static Device MakeDevice(const bus::RomCode& rom);
    bus::ReadFailure StartConversions();

    std::vector<Device> m_devices;
    bool m_searched = false;
};

}  // namespace qm52::measure
