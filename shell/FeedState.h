// SPDX-License-Identifier: GPL-3.0-or-later
// The state the feeds are given: the display snapshot the window has just drawn, with its
// counters and every sensor of the bus, and the sensor's identity beside it.
#pragma once

#include "bus/SensorIdentity.h"
#include "display/Display.h"
#include "feeds/FeedTruth.h"

namespace qm52::shell {

// sensorFound: the cycles read sensors, the shown one named by the snapshot's sensors (or by
// sensor before the first cycle lists them); else the demonstration. Devices that are no
// temperature sensors are not fed.
feeds::ReadingState FeedStateOf(const display::DisplaySnapshot& drawn, bool sensorFound,
                                const bus::SensorIdentity& sensor, bool alarmOn);

}  // namespace qm52::shell
