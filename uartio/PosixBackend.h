// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX backend's own side, for its tests: opening with a given program folder and console
// list, and the low-latency flag it sets at open and gives back at close. Not exported.
#pragma once

#include <functional>
#include <optional>

#include "uartio/PortNames.h"

namespace qm52::uartio {

// AccessCOM and OpenCOM with the environment passed in instead of the system's.
bool AccessPort(const char* portName, const PortEnvironment& environment);
bool OpenPort(const char* portName, const PortEnvironment& environment);

// The serial flags to ask for at open: the line's own with low latency on; nothing when the
// line already has it.
std::optional<int> LowLatencyFlags(int lineFlags);

// The serial flags to write back at close: the low-latency bit as the line had it before the
// open, everything else as it is now; nothing when that is what the line already has.
std::optional<int> RestoredFlags(int ownFlags, int currentFlags);

// The driver's serial flags (TIOCGSERIAL, TIOCSSERIAL), which a pseudo-terminal does not
// have: tests put a stand-in driver in place of the system calls.
struct SerialFlagCalls {
    std::function<std::optional<int>(int fd)> read;  // nothing when the driver has none
    std::function<bool(int fd, int flags)> write;    // false when the driver refuses
};
// Replaces the calls; empty calls restore the system's.
void SetSerialFlagCalls(SerialFlagCalls calls);

}  // namespace qm52::uartio
