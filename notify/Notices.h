// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells the desktop about each alarm event: a notice when an alarm starts,
// the all-clear when it ends, a notice when the sensor fails and when it gives valid
// readings again. The events come from the alarm rule (alarm/AlarmRule.h), which posts
// nothing twice and nothing for what happened while measuring was stopped.
#pragma once

#include <string>
#include <vector>

#include "alarm/AlarmRule.h"
#include "measure/MeasureTypes.h"

namespace qm52::notify {

// Each kind has at most one notice on screen: a new one takes its place, and the all-clear
// or the recovery withdraws the alarm or the failure it ends.
enum class NoticeKind { Alarm, Sensor };

// Show: in place of the notice of its kind still on screen. Withdraw: that notice goes and
// nothing takes its place. WithdrawAndShow: it goes, and this one comes as a notice of its
// own (an all-clear is news, not an update of the alarm).
enum class NoticeAction { Show, Withdraw, WithdrawAndShow };

struct Notice {
    NoticeKind Kind;
    bool Urgent;  // an alarm or a failure, as opposed to good news
    std::string Summary;
    std::string Body;
    NoticeAction Action = NoticeAction::Show;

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

// The notice of an alarm event at now: the alarm and the failure, the all-clear with how
// long the alarm lasted and its extreme, the recovery with how long the sensor failed. An
// alarm that ends for another reason than the temperature's return is withdrawn only.
Notice NoticeOf(const alarm::AlarmEvent& event, ClockTime now);

// "45 s", "4 min 3 s", "2 h 5 min".
std::string DurationText(std::int64_t ms);

// "14:03:07".
std::string ClockText(ClockTime time);

}  // namespace qm52::notify
