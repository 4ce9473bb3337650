// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells the desktop, and when: a notice when an alarm starts, when the
// sensor fails (the reading that sets the sensor error) and when it gives valid readings
// again. The rules follow the display's state after each update; they post nothing twice
// for one event and nothing for what happened while measuring was stopped.
#pragma once

#include <string>
#include <vector>

#include "measure/MeasureTypes.h"

namespace qm52::notify {

// A notice replaces the one of its kind still on screen: a recovery replaces the failure.
enum class NoticeKind { Alarm, Sensor };

struct Notice {
    NoticeKind Kind;
    bool Urgent;  // an alarm or a failure, as opposed to good news
    std::string Summary;
    std::string Body;

    bool operator==(const Notice&) const = default;
};

struct ClockTime {
    int Hour;
    int Minute;
    int Second;
};

// The display's state after one update.
struct DisplayState {
    bool Running;    // the sampling thread is starting or running
    bool Measuring;  // running with at least one valid reading
    bool SensorError;
    bool AlarmOn;
    measure::Temp Reading;  // the newest valid reading
    measure::Temp LoL;
    measure::Temp HiL;
};

class NoticeRules {
  public:
    // The notices that the change from the previous state to this one calls for.
    std::vector<Notice> Observe(const DisplayState& state, ClockTime now);

  private:
    bool m_alarmOn = false;
    bool m_sensorError = false;
};

// "14:03:07".
std::string ClockText(ClockTime time);

}  // namespace qm52::notify
