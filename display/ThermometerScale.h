// SPDX-License-Identifier: GPL-3.0-or-later
// The thermometer's scale picture beneath its paint box: the glass tube, a mark every five
// degrees and the labelled values, 53 x 156 logical pixels.
#pragma once

#include <QImage>

namespace qm52::display {

inline constexpr int ScaleWidth = 53;  // the picture ThermBG
inline constexpr int ScaleHeight = 156;

// The scale at the given device pixel ratio: at 1 the asset ThermBG pixel for pixel; at any
// other ratio the same tube, marks and labels drawn at the picture's own resolution.
QImage ThermometerScale(qreal ratio);

}  // namespace qm52::display
