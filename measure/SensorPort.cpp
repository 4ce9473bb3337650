// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SensorPort.h"

#include "bus/OneWire.h"

namespace qm52::measure {

// Both ways of opening clear OpenPort first, so a failed attempt never leaves an earlier port's
// number behind.
bool SensorPort::Open(std::uint8_t port) {
    OpenPort = 0;
    const bool open = bus::OpenSensorLine(bus::PortName(port));
    if (open) OpenPort = port;
    return open;
}

bool SensorPort::OpenNamed(const std::string& name) {
    OpenPort = 0;
    return bus::OpenSensorLine(name);
}

}  // namespace qm52::measure
