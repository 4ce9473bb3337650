// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor port and the sensor found on it as the program state keeps them: the bus opens
// the line, this records which port is open and what the search identified.
#pragma once

#include <cstdint>
#include <string>

#include "bus/SensorIdentity.h"

namespace qm52::measure {

// Closes whatever port is open and opens "COM<port>" (1 to 4) for the bus; 0 opens nothing.
// OpenPort follows: the port's number once it is open, 0 otherwise. A port that cannot be
// opened is reported through the bus's PortUi ("Port COM%d not accessible!").
bool OpenSensorPort(std::uint8_t port);

// The same for a port given by name, such as a device path. OpenPort stays 0, since the port
// has no number; the message names the port.
bool OpenSensorPortNamed(const std::string& name);

// Writes SensorType, SerialHigh and SerialLow.
void StoreIdentity(const bus::SensorIdentity& identity);

// SensorType, SerialHigh and SerialLow as an identity (without its texts).
bus::SensorIdentity StoredIdentity();

}  // namespace qm52::measure
