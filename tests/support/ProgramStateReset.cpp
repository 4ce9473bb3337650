// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ProgramStateReset.h"

#include "feeds/FeedSettings.h"
#include "measure/ProgramState.h"
#include "notify/DesktopSettings.h"

namespace qm52::test {

void ResetProgramState() {
    using namespace measure;
    SensorType = SensorNone;
    SerialHigh = 0;
    SerialLow = 0;
    OpenPort = 0;

    feeds::Feeds = feeds::FeedSettings{};
    notify::Desktop = notify::DesktopSettings{};
}

}  // namespace qm52::test
