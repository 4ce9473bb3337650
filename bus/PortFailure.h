// SPDX-License-Identifier: GPL-3.0-or-later
// Why a serial port could not be opened, in words for the user, with the fix where there is
// one: below "Port COMn not accessible!" and in qm52-probe --list.
#pragma once

#include <string>

#include "uartio/LastError.h"

namespace qm52::bus {

// The reason of a failed AccessCOM or OpenCOM; read it right after the failed call.
std::string PortFailureText(const uartio::PortError& error);

}  // namespace qm52::bus
