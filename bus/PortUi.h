// How opening the sensor port reports to the user: the port menu's check marks and the
// message for a port that cannot be opened. The GUI plugs in its own; the default prints.
#pragma once

#include <cstdint>
#include <string>

namespace qm52::bus {

class PortUi {
  public:
    virtual ~PortUi() = default;
    // No entry of COM1 to COM4 carries a check mark afterwards.
    virtual void ClearPortChecks() = 0;
    // Checks the entry of port 1 to 4.
    virtual void CheckPort(std::uint8_t port) = 0;
    // A port could not be opened; the text is complete: "Port COM2 not accessible!", a line
    // break and the reason (PortFailure.h).
    virtual void ShowPortError(const std::string& message) = 0;
};

// Installs the reporter that OpenSensorPort uses; nullptr restores the default, which
// ignores check marks and writes messages to stderr. The caller keeps ui alive.
void SetPortUi(PortUi* ui);
PortUi& CurrentPortUi();

}  // namespace qm52::bus
