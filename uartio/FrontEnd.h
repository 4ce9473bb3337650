// SPDX-License-Identifier: GPL-3.0-or-later
// The shared front end's side for the backends and the tests: an open through a given opener
// (a backend's test hook passes its own environment) and the stored records. Not exported.
#pragma once

#include <functional>

#include "uartio/SerialRecords.h"

namespace qm52::uartio {

// OpenCOM with the line opened by openLine: refused while a port is open; the records take
// what openLine read only when it succeeded.
using LineOpener = std::function<bool(Dcb& lineSettings, CommTimeouts& timeouts)>;
bool OpenPortWith(const LineOpener& openLine);

const Dcb& StoredLineSettings();
const CommTimeouts& StoredTimeouts();

}  // namespace qm52::uartio
