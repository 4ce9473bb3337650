// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the window and of the composed pictures, sized in pixels as the old canvas
// sized points on a 96-dpi screen, so a picture looks the same whatever the screen's dpi.
#pragma once

#include <QFont>

namespace qm52::display {

// Pixel height of a font of the given point size at 96 dpi (8 pt gives 11, 36 pt gives 48).
int PointsToPixels(int points);

// "MS Sans Serif" 8 pt: the window's font and a new canvas's default font. The family is
// mapped to Liberation Sans, which is narrow enough for the graph's labels.
QFont DefaultFont();

// Bold "Arial" of the given size in points, the value panel's font. A size of 0 or less
// leaves the toolkit's default size.
QFont PanelFont(int points);

// Makes the faces in the fonts/ folder beside the program known to it: the Windows package
// brings Liberation Sans there, which a Windows without it needs for DefaultFont. Nothing
// where there is no such folder.
void AddProgramFonts();

}  // namespace qm52::display
