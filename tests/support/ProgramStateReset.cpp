// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ProgramStateReset.h"

#include "measure/ProgramState.h"

namespace qm52::test {

// Assigns SensorNone and zeros straight to the shared variables in measure, whatever they held
// before.
void ResetProgramState() {
    using namespace measure;
    SensorType = SensorNone;
    SerialHigh = 0;
    SerialLow = 0;
    OpenPort = 0;
}

}  // namespace qm52::test
