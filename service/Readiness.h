// SPDX-License-Identifier: GPL-3.0-or-later
// What the service tells systemd (Type=notify): ready once the first reading is in, a
// watchdog ping per cycle, its status line, and that it is stopping. Nothing happens where
// systemd did not start it (no $NOTIFY_SOCKET).
#pragma once

#include <string>

namespace qm52::service {

class Readiness {
  public:
    // After each completed cycle: READY=1 the first time, WATCHDOG=1 every time, with the
    // status line (the reading or the error, as the window's title shows it).
    void CycleDone(const std::string& status);

    // The end has begun: STOPPING=1.
    void Stopping();

    bool Ready() const { return m_ready; }

  private:
    bool m_ready = false;
};

}  // namespace qm52::service
