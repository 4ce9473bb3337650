// SPDX-License-Identifier: GPL-3.0-or-later
// The value panel: what it shows, its four setters and its drawing. The panel is composed
// off-screen and handed in one piece to whatever shows it.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

#include "measure/MeasureTypes.h"

namespace qm52::display {

// What the value panel shows: its background, the text's colour and size, and the text.
struct PanelContent {
    measure::Colour BackColor = 0;
    measure::Colour FontColor = 0;  // the TempValueColor setting lives here
    std::int32_t FontSize = 0;      // points
    QString Text;

    bool operator==(const PanelContent&) const = default;
};

inline constexpr int PanelWidth = 277;  // the inside of ValueFrame
inline constexpr int PanelHeight = 141;

// The 277 x 141 picture of a panel's content: the background, and the text in bold Arial,
// centred with each half truncated (a text wider than the panel is cut at both sides). The
// size is in logical pixels; the picture has ratio times as many device pixels.
QImage ComposeValuePanel(const PanelContent& content, qreal ratio = 1.0);

// Where a panel shows its picture.
using PanelSink = std::function<void(const QImage&)>;

// The panel of one window, GUI thread only: its content and where it is shown.
class ValuePanel {
  public:
    explicit ValuePanel(PanelContent content = {}) : m_content(std::move(content)) {}

    const PanelContent& Content() const { return m_content; }

    // Redraws only when the colour differs from the stored one.
    void SetBackColor(measure::Colour colour);
    void SetFontColor(measure::Colour colour);
    // Never redraws; the next redraw shows the new size.
    void SetFontSize(std::int32_t points);
    // Always redraws, also when the text is unchanged.
    void SetText(const QString& text);

    // Composes the panel at the sink's device pixel ratio and hands it to the sink; without
    // a sink (no window yet) it draws nothing.
    void Draw();

    // Where Draw shows the panel, and the device pixel ratio of the screen it is on; an empty
    // function detaches it.
    void SetSink(PanelSink sink, qreal ratio = 1.0);
    // The sink's window moved to a screen of another ratio: the panel is drawn again for it.
    void SetRatio(qreal ratio);

  private:
    PanelContent m_content;
    PanelSink m_sink;
    qreal m_ratio = 1.0;
    // Each cycle sets the text again, mostly unchanged: the same content at the same ratio
    // gives back the picture made last time, which also lets the view see at once that
    // nothing changed.
    PanelContent m_drawnContent;
    qreal m_drawnRatio = 0.0;  // none drawn yet
    QImage m_drawn;
};

}  // namespace qm52::display
