// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of the window's drawing, as the [COLORS] section of QM.ini names them. The main
// window owns them, the colours dialog changes them, the display and the alarm read them; the
// GUI thread alone uses them.
#pragma once

#include <cstdint>

namespace qm52::measure {

using Colour = std::uint32_t;  // 0x00BBGGRR

struct DisplayColours {
    Colour TempColor = 0;    // the temperature curve
    Colour NormalColor = 0;  // the value panel while measuring
    Colour StopColor = 0;    // the value panel while stopped
    Colour ErrorColor = 0;   // the value panel on a sensor error
    Colour LoTColor = 0;     // the alarm blink below the low level
    Colour HiTColor = 0;     // the alarm blink above the high level
    Colour LPTColor = 0;     // the low level's curve and labels
    Colour HPTColor = 0;     // the high level's curve and labels

    bool operator==(const DisplayColours&) const = default;
};

}  // namespace qm52::measure
