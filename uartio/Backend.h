// The library's own side of the exported functions, for its tests: opening with a given
// program folder and console list, and the stored records. Not exported from the library.
#pragma once

#include "uartio/PortNames.h"
#include "uartio/SerialRecords.h"

namespace qm52::uartio {

// AccessCOM and OpenCOM with the environment passed in instead of the system's.
bool AccessPort(const char* portName, const PortEnvironment& environment);
bool OpenPort(const char* portName, const PortEnvironment& environment);

const Dcb& StoredLineSettings();
const CommTimeouts& StoredTimeouts();

}  // namespace qm52::uartio
