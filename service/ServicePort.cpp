// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServicePort.h"

#include "bus/OneWire.h"
#include "uartio/PortNames.h"

namespace qm52::service {

// Turns the port number into the bus's name for it and resolves that in the system's environment,
// with the settings folder replaced.
std::optional<std::string> ServicePortPath(std::uint8_t port, const std::string& settingsFolder) {
    uartio::PortEnvironment environment = uartio::SystemEnvironment();
    environment.settingsFolder = settingsFolder;
    return uartio::ResolvePortName(bus::PortName(port).c_str(), environment);
}

}  // namespace qm52::service
