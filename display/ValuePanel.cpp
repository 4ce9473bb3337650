// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ValuePanel.h"

#include <utility>

#include "display/Canvas.h"
#include "display/Colour.h"
#include "display/Fonts.h"

namespace qm52::display {

QImage ComposeValuePanel(const PanelContent& content, qreal ratio) {
    QImage image = LogicalImage(PanelWidth, PanelHeight, QImage::Format_RGB32, ratio);
    {
        Canvas canvas(image);
        const QColor back = ToQColor(content.BackColor);
        // The outline is drawn in the background colour too; a pen of another colour would leave a
        // one-pixel frame around the panel.
        canvas.SetPen(back, 1);
        canvas.SetBrush(back);
        canvas.SetFont(PanelFont(content.FontSize), ToQColor(content.FontColor));
        const int textWidth = canvas.TextWidth(content.Text);
        const int textHeight = canvas.TextHeight();
        canvas.Rectangle(0, 0, PanelWidth, PanelHeight);
        // A text 100 wide and 31 high starts at 138 - 50 = 88 and 70 - 15 = 55; one 301 wide
        // starts at 138 - 150 = -12.
        canvas.TextOut(PanelWidth / 2 - textWidth / 2, PanelHeight / 2 - textHeight / 2,
                       content.Text);
    }  // the painter ends here, before the picture is shared
    return image;
}

void ValuePanel::SetBackColor(measure::Colour colour) {
    if (m_content.BackColor == colour) return;
    m_content.BackColor = colour;
    Draw();
}

void ValuePanel::SetFontColor(measure::Colour colour) {
    if (m_content.FontColor == colour) return;
    m_content.FontColor = colour;
    Draw();
}

// Set the size before SetText, whose redraw then shows both changes in one picture.
void ValuePanel::SetFontSize(std::int32_t points) { m_content.FontSize = points; }

void ValuePanel::SetText(const QString& text) {
    m_content.Text = text;
    Draw();
}

void ValuePanel::Draw() {
    if (!m_sink) return;
    // m_drawnRatio starts at 0, which no screen has, so the first Draw composes a picture even
    // when the content still equals the default.
    if (m_drawnRatio != m_ratio || !(m_drawnContent == m_content)) {
        m_drawn = ComposeValuePanel(m_content, m_ratio);
        m_drawnContent = m_content;
        m_drawnRatio = m_ratio;
    }
    m_sink(m_drawn);
}

// Nothing is drawn here, so a new sink stays without a picture until Draw or a redrawing setter
// runs.
void ValuePanel::SetSink(PanelSink sink, qreal ratio) {
    m_sink = std::move(sink);
    m_ratio = ratio;
}

void ValuePanel::SetRatio(qreal ratio) {
    if (m_ratio == ratio) return;
    m_ratio = ratio;
    Draw();
}

}  // namespace qm52::display
