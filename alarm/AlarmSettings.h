// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm's own settings beside the levels: the delay and margin of the rule, and the
// command run at each alarm event with its time limit. GUI thread only.
#pragma once

#include <string>

#include "alarm/AlarmRule.h"

namespace qm52::alarm {

inline constexpr int MaxDelaySeconds = 24 * 60 * 60;
inline constexpr measure::Temp MaxMargin = 50.0L;
inline constexpr int DefaultCommandTimeoutSeconds = 30;
inline constexpr int MaxCommandTimeoutSeconds = 60 * 60;

struct AlarmSettings {
    AlarmTiming Timing;
    std::string Command;  // empty: none; split into words by SplitCommandLine
    int CommandTimeoutSeconds = DefaultCommandTimeoutSeconds;

    bool operator==(const AlarmSettings&) const = default;
};

}  // namespace qm52::alarm
