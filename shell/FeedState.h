// SPDX-License-Identifier: GPL-3.0-or-later
// The state the feeds are given: the display snapshot the window has just drawn, with its
// counters, and the sensor's identity beside it.
#pragma once

#include "bus/SensorIdentity.h"
#include "display/Display.h"
#include "feeds/FeedTruth.h"

namespace qm52::shell {

// sensorFound: the cycles read a sensor, sensor, which is named; else the demonstration.
feeds::ReadingState FeedStateOf(const display::DisplaySnapshot& drawn, bool sensorFound,
                                const bus::SensorIdentity& sensor, bool alarmOn);

}  // namespace qm52::shell
