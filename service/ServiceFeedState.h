// SPDX-License-Identifier: GPL-3.0-or-later
// The state the service hands its feeds after each cycle, made from the measurement as the
// window makes it from its drawn snapshot, so that both feed the same values.
#pragma once

#include "bus/SensorIdentity.h"
#include "feeds/FeedTruth.h"
#include "measure/Measurement.h"
#include "service/EventLog.h"

namespace qm52::service {

// The alarm's settings, as the window's alarm reads them.
struct AlarmChoice {
    bool controlT = true;    // the levels are watched
    bool signalUse = false;  // and the alarm sounds
};

// One consistent state: the published reading, the process state and the levels now.
feeds::ReadingState ServiceFeedState(const measure::Measurement& measurement,
                                     const bus::SensorIdentity& sensor, const AlarmChoice& alarm);

// What the event log follows, from the same state.
CycleFacts FactsOf(const feeds::ReadingState& state, bool lineLost);

}  // namespace qm52::service
