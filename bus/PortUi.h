// SPDX-License-Identifier: GPL-3.0-or-later
// How opening the sensor port reports to the user: the message for a port that cannot be
// opened. The GUI plugs in its own; the default prints.
#pragma once

#include <string>

namespace qm52::bus {

class PortUi {
  public:
    virtual ~PortUi() = default;
    // A port could not be opened; the text is complete: "Port COM2 not accessible!", a line
    // break and the reason (PortFailure.h).
    virtual void ShowPortError(const std::string& message) = 0;
};

// Installs the reporter that OpenSensorLine uses; nullptr restores the default, which writes
// messages to stderr. The caller keeps ui alive.
void SetPortUi(PortUi* ui);
PortUi& CurrentPortUi();

}  // namespace qm52::bus
