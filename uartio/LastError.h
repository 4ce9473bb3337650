// SPDX-License-Identifier: GPL-3.0-or-later
// Why the last uartio call failed, for callers that tell the user. The library leaves the
// reason as the system's last error (errno, or GetLastError on Windows) when a call returns
// false, as the Windows serial calls do; read it right after the failed call. Not exported:
// each caller links its own copy of these few functions.
#pragma once

#include <string>

namespace qm52::uartio {

enum class Failure {
    None,
    NotFound,      // no such port or device
    InUse,         // held by another program, or already open in this one
    NoPermission,  // the user may not open the device (on Linux: not in the dialout group)
    Console,       // the line carries the system console and is never opened
    NotATerminal,  // the device is no serial line
    NotOpen,       // no port is open
    BadArgument,   // a value the call or the line cannot take, or a missing address
    Other,
};

struct PortError {
    Failure kind = Failure::None;
    int systemCode = 0;  // the errno value, or the Windows error code
    std::string text;    // the system's text for the code
};

// The reason of the last failed call on this thread, from the system's last error.
PortError LastError();

// What a system error code means to a caller.
Failure FailureOf(int systemCode);

// Sets the system's last error to the code that stands for the failure.
void SetLastFailure(Failure failure);

}  // namespace qm52::uartio
