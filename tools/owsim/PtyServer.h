// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal owsim serves: the bus side (the master end; the program under test
// opens the slave end as its serial port) and the control commands on standard input.
#pragma once

#include <optional>
#include <string>

#include "tools/owsim/Adapter.h"
#include "tools/owsim/Controller.h"
#include "tools/owsim/Converter.h"
#include "tools/owsim/SlaveLine.h"

namespace qm52::owsim {

class PtyServer {
  public:
    PtyServer() = default;
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal, raw on both ends; false with `error` set on failure.
    bool Open(std::string& error);
    const std::string& SlavePath() const { return m_slavePath; }

    // Serves until SIGTERM, SIGINT or SIGHUP, the quit command or the end of standard input
    // (when `readStdin`); `converter` times the echoes. Returns the process exit code.
    int Run(Adapter& adapter, Converter& converter, Controller& controller, bool readStdin);

  private:
    // False once no slave end is open.
    bool ServeBus(Adapter& adapter, Converter& converter);
    void DeliverEchoes(Converter& converter);
    // When to let the slave go: once the bus has been idle a while; nothing while it is
    // busy or not held.
    std::optional<Clock::time_point> SlaveRelease(const Converter& converter) const;
    bool ServeControl(Controller& controller);  // false at the end of input or on quit

    int m_master = -1;
    std::string m_slavePath;
    std::optional<SlaveLine> m_slaveLine;  // for the baud rate under line timing
    Clock::time_point m_lastBusActivity{};
    std::string m_controlInput;
};

}  // namespace qm52::owsim
