// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/Readiness.h"

#include <systemd/sd-daemon.h>

namespace qm52::service {

// Sends systemd one message per completed cycle; m_ready is set after the first, so later messages
// leave out READY=1.
void Readiness::CycleDone(const std::string& status) {
    const std::string state =
        (m_ready ? "WATCHDOG=1\nSTATUS=" : "READY=1\nWATCHDOG=1\nSTATUS=") + status;
    // The 0 keeps $NOTIFY_SOCKET in the environment, so later calls still find it.
    sd_notify(0, state.c_str());
    m_ready = true;
}

void Readiness::Stopping() { sd_notify(0, "STOPPING=1\nSTATUS=stopping"); }

}  // namespace qm52::service
