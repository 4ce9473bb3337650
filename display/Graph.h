// SPDX-License-Identifier: GPL-3.0-or-later
// The graph of the held samples: its scale, the mapping of a temperature to a pixel row,
// and the 600 x 218 picture with plot area, grid, labels, curves and border.
#pragma once

#include <QImage>

#include "display/Colour.h"
#include "measure/MeasureTypes.h"

namespace qm52::display {

inline constexpr int GraphWidth = 600;
inline constexpr int GraphHeight = 218;

struct GraphScale {
    measure::Temp Bottom;  // on row 211, the plot's bottom row
    measure::Temp Top;     // on row 6, its top row
};

// Automatic: the extremes widened by 0.5 and kept within -55 to 125 (unless that leaves
// nothing between bottom and top); otherwise LoT to HiT.
GraphScale ChooseScale(const measure::SampleHistory& samples, bool autoScale, measure::Temp loT,
                       measure::Temp hiT);

// Pixel row of t, rounded half to even; values beyond the scale end on row 5 or 212, under
// the border.
int TempToGraphY(measure::Temp t, const GraphScale& scale);

struct CurveColors {
    measure::Colour TempColor;
    measure::Colour LPTColor;
    measure::Colour HPTColor;
};

// The level curves are drawn only with control on. Sizes are logical pixels; the picture has
// ratio times as many device pixels.
QImage ComposeGraph(const measure::SampleHistory& samples, const GraphScale& scale, bool controlT,
                    const CurveColors& colors, const SystemColours& system, qreal ratio = 1.0);

// The graph area when nothing is drawn: the window's background.
QImage BlankGraph(const SystemColours& system, qreal ratio = 1.0);

}  // namespace qm52::display
