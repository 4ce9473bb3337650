// SPDX-License-Identifier: GPL-3.0-or-later
// What the tray icon shows: the state of measuring, the value in whole degrees on the icon
// and the tooltip with the value to one decimal.
#pragma once

#include <string>

#include "notify/Notices.h"

namespace qm52::notify {

enum class TrayState { Stopped, Measuring, Alarm, Error };

struct TrayStatus {
    TrayState State;
    std::string IconText;  // whole degrees ("23", "-5"); empty without a value
    std::string ToolTip;

    bool operator==(const TrayStatus&) const = default;
};

TrayStatus TrayStatusOf(const DisplayState& state);

}  // namespace qm52::notify
