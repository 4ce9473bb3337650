// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ValuePanel.h"

#include <optional>
#include <utility>

#include "display/Canvas.h"
#include "display/Colour.h"
#include "display/Fonts.h"

namespace qm52::display {

namespace {
struct PanelView {
    PanelSink Sink;
    qreal Ratio = 1.0;
};
PanelView& View() {
    static PanelView view;
    return view;
}
}  // namespace

void SetPanelBackColor(measure::Colour colour) {
    if (ValuePanel.BackColor == colour) return;
    ValuePanel.BackColor = colour;
    DrawValuePanel();
}

void SetPanelFontColor(measure::Colour colour) {
    if (ValuePanel.FontColor == colour) return;
    ValuePanel.FontColor = colour;
    DrawValuePanel();
}

void SetPanelFontSize(std::int32_t points) { ValuePanel.FontSize = points; }

void SetPanelText(const QString& text) {
    ValuePanel.Text = text;
    DrawValuePanel();
}

void DrawValuePanel() {
    const PanelView& view = View();
    if (view.Sink) view.Sink(ComposeValuePanel(ValuePanel, view.Ratio));
}

QImage ComposeValuePanel(const TTemp& panel, qreal ratio) {
    // Each cycle sets the text again, mostly unchanged: the same panel gives back the picture
    // made last time, which also lets the view see at once that nothing changed.
    static std::optional<std::pair<std::pair<TTemp, qreal>, QImage>> last;
    if (last && last->first.first == panel && last->first.second == ratio) return last->second;
    QImage image = LogicalImage(PanelWidth, PanelHeight, QImage::Format_RGB32, ratio);
    {
        Canvas canvas(image);
        const QColor back = ToQColor(panel.BackColor);
        canvas.SetPen(back, 1);
        canvas.SetBrush(back);
        canvas.SetFont(PanelFont(panel.FontSize), ToQColor(panel.FontColor));
        const int textWidth = canvas.TextWidth(panel.Text);
        const int textHeight = canvas.TextHeight();
        canvas.Rectangle(0, 0, PanelWidth, PanelHeight);
        canvas.TextOut(PanelWidth / 2 - textWidth / 2, PanelHeight / 2 - textHeight / 2,
                       panel.Text);
    }  // the painter ends here, before the picture is shared
    last.emplace(std::pair(panel, ratio), image);
    return image;
}

void SetValuePanelSink(PanelSink sink, qreal ratio) { View() = {std::move(sink), ratio}; }

void SetValuePanelRatio(qreal ratio) {
    if (View().Ratio == ratio) return;
    View().Ratio = ratio;
    DrawValuePanel();
}

}  // namespace qm52::display
