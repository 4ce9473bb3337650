// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion between the program's colour values (0x00BBGGRR) and Qt colours, and the two
// system colours the drawing uses.
#pragma once

#include <QColor>
#include <QPalette>

#include "measure/MeasureTypes.h"

namespace qm52::display {

// The top byte of a colour value is ignored: only the red, green and blue bytes count.
QColor ToQColor(measure::Colour colour);
measure::Colour FromQColor(const QColor& colour);

// The toolkit colours the drawing takes over: button faces for backgrounds and the border,
// window text for the graph's labels.
struct SystemColours {
    QColor ButtonFace;
    QColor WindowText;
};

SystemColours SystemColoursOf(const QPalette& palette);

}  // namespace qm52::display
