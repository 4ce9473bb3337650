// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SensorPort.h"

#include "bus/OneWire.h"
#include "measure/ProgramState.h"

namespace qm52::measure {

bool OpenSensorPort(std::uint8_t port) {
    OpenPort = 0;
    const bool open = bus::OpenSensorLine(bus::PortName(port));
    if (open) OpenPort = port;
    return open;
}

bool OpenSensorPortNamed(const std::string& name) {
    OpenPort = 0;
    return bus::OpenSensorLine(name);
}

void StoreIdentity(const bus::SensorIdentity& identity) {
    SensorType = identity.SensorType;
    SerialHigh = identity.SerialHigh;
    SerialLow = identity.SerialLow;
}

bus::SensorIdentity StoredIdentity() {
    bus::SensorIdentity identity;
    identity.SensorType = SensorType;
    identity.SerialHigh = SerialHigh;
    identity.SerialLow = SerialLow;
    return identity;
}

}  // namespace qm52::measure
