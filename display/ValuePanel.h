// SPDX-License-Identifier: GPL-3.0-or-later
// The value panel: the record that describes it, its four setters and its drawing. The
// panel is composed off-screen and handed in one piece to whatever shows it.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

#include "measure/ProgramState.h"

namespace qm52::display {

struct TTemp {
    measure::Colour BackColor = 0;
    measure::Colour FontColor = 0;  // the TempValueColor setting lives here
    std::int32_t FontSize = 0;      // points
    QString Text;

    bool operator==(const TTemp&) const = default;
};

inline TTemp ValuePanel;  // GUI thread only

inline constexpr int PanelWidth = 277;  // the inside of ValueFrame
inline constexpr int PanelHeight = 141;

// Redraws only when the colour differs from the stored one.
void SetPanelBackColor(measure::Colour colour);
void SetPanelFontColor(measure::Colour colour);
// Never redraws; the next redraw shows the new size.
void SetPanelFontSize(std::int32_t points);
// Always redraws, also when the text is unchanged.
void SetPanelText(const QString& text);

// Composes the panel from ValuePanel at the sink's device pixel ratio and hands it to the
// sink; without a sink (no window yet) it draws nothing.
void DrawValuePanel();

// The 277 x 141 picture of a panel record: the background, and the text in bold Arial,
// centred with each half truncated (a text wider than the panel is cut at both sides). The
// size is in logical pixels; the picture has ratio times as many device pixels.
QImage ComposeValuePanel(const TTemp& panel, qreal ratio = 1.0);

// Where DrawValuePanel shows the panel, and the device pixel ratio of the screen it is on;
// an empty function detaches it.
using PanelSink = std::function<void(const QImage&)>;
void SetValuePanelSink(PanelSink sink, qreal ratio = 1.0);
// The sink's window moved to a screen of another ratio: the panel is drawn again for it.
void SetValuePanelRatio(qreal ratio);

}  // namespace qm52::display
