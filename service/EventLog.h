// SPDX-License-Identifier: GPL-3.0-or-later
// The service's events as lines for standard error (the journal under systemd): the first
// reading, a sensor error and the recovery from it, a serial line lost and reopened. Each is
// told once, when it happens, however many cycles it lasts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/MeasureTypes.h"

namespace qm52::service {

// What one completed cycle left behind.
struct CycleFacts {
    bool sensorError = false;            // the cycle's reading failed after its retries
    std::optional<measure::Temp> value;  // the newest valid reading, when there is one
    std::uint64_t reconnects = 0;        // lines reopened since the start
    bool lineLost = false;               // the serial line is gone now
};

class EventLog {
  public:
    // port: how the lines name the port ("COM1 (/dev/ttyUSB0)").
    explicit EventLog(std::string port) : m_port(std::move(port)) {}

    // The lines for what changed since the cycle before.
    std::vector<std::string> Follow(const CycleFacts& facts);

  private:
    std::string m_port;
    bool m_started = false;
    bool m_sensorError = false;
    bool m_lineLost = false;
    std::uint64_t m_reconnects = 0;
};

}  // namespace qm52::service
