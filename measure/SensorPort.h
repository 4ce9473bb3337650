// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor port and the sensor found on it: the bus opens the line (uartio keeps the one open
// port), this records which port it is and what the search identified. The main window owns
// one and hands it to the sensor search, the sampling thread, the settings' save, the colours
// dialog and the feeds. The GUI thread alone uses it: a sampling thread takes a copy of the port
// and the sensor at its start and hands a sensor found in place of that one back to the GUI
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "bus/SensorIdentity.h"

namespace qm52::measure {

struct SensorPort {
    // Closes whatever port is open and opens "COM<port>" (1 to 4) for the bus; 0 opens
    // nothing. OpenPort follows: the port's number once it is open, 0 otherwise. A port that
    // cannot be opened is reported through the bus's PortUi ("Port COM%d not accessible!").
    bool Open(std::uint8_t port);

    // The same for a port given by name, such as a device path. OpenPort stays 0, since the
    // port has no number; the message names the port.
    bool OpenNamed(const std::string& name);

    std::uint8_t OpenPort = 0;  // 1 to 4 while COM1 to COM4 is open, else 0
    // The type and the serial number words of the sensor the last search found; its type is
    // SensorNone while none was found.
    bus::SensorIdentity Sensor;
};

}  // namespace qm52::measure
