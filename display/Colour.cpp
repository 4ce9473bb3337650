// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Colour.h"

namespace qm52::display {

namespace {
// Packs and unpacks colour values by byte position, red lowest, and picks two colours from a
// palette.
constexpr int RedShift = 0;
constexpr int GreenShift = 8;
constexpr int BlueShift = 16;
constexpr measure::Colour ByteMask = 0xFF;
}  // namespace

QColor ToQColor(measure::Colour colour) {
    // For 0x0080FF the shifts give red 0xFF (255), green 0x80 (128) and blue 0.
    return QColor(static_cast<int>((colour >> RedShift) & ByteMask),
                  static_cast<int>((colour >> GreenShift) & ByteMask),
                  static_cast<int>((colour >> BlueShift) & ByteMask));
}

measure::Colour FromQColor(const QColor& colour) {
    // A colour held in another model, such as HSV, is converted once here; alpha is dropped and
    // the top byte stays 0.
    const QColor rgb = colour.toRgb();
    return (static_cast<measure::Colour>(rgb.red()) << RedShift) |
           (static_cast<measure::Colour>(rgb.green()) << GreenShift) |
           (static_cast<measure::Colour>(rgb.blue()) << BlueShift);
}

SystemColours SystemColoursOf(const QPalette& palette) {
    return {palette.color(QPalette::Button), palette.color(QPalette::WindowText)};
}

}  // namespace qm52::display
