// SPDX-License-Identifier: GPL-3.0-or-later
// The thermometer's paint box: the empty tube and the grey bulb while idle, the tube,
// the coloured bulb and the column while measuring. The scale picture ThermBG lies beneath.
#pragma once

#include <QImage>

#include "measure/MeasureTypes.h"

namespace qm52::display {

inline constexpr int ThermWidth = 73;  // the paint box ThermometerView
inline constexpr int ThermHeight = 157;

inline constexpr measure::Colour TubeColor = 0x00E0E0E0;     // light grey
inline constexpr measure::Colour ShadowColor = 0x00949494;   // dark grey
inline constexpr measure::Colour ColumnNormal = 0x0000FF00;  // lime
inline constexpr measure::Colour ColumnLow = 0x00FF0000;     // blue
inline constexpr measure::Colour ColumnHigh = 0x000000FF;    // red

// Row of the column's end for t: 7 at 125 degrees and above, 105 at 0, 148 at -55.
int ColumnTop(measure::Temp t);

// Lime; with control on, blue below the low level and red above the high one (red wins).
measure::Colour ColumnColor(measure::Temp t, bool controlT, measure::Temp lol, measure::Temp hil);

// Transparent wherever the scale picture shows through. Sizes are logical pixels; a picture
// has ratio times as many device pixels.
QImage ComposeIdleThermometer(qreal ratio = 1.0);
QImage ComposeThermometer(measure::Temp t, measure::Colour color, qreal ratio = 1.0);
// Nothing drawn: only the scale picture shows.
QImage BlankThermometer(qreal ratio = 1.0);

}  // namespace qm52::display
