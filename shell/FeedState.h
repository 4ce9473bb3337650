// SPDX-License-Identifier: GPL-3.0-or-later
// The state the feeds are given: the display snapshot the window has just drawn, with the
// sensor's identity and the counters read beside it.
#pragma once

#include "display/Display.h"
#include "feeds/FeedTruth.h"

namespace qm52::shell {

feeds::ReadingState FeedStateOf(const display::DisplaySnapshot& drawn, bool alarmOn);

}  // namespace qm52::shell
