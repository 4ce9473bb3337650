#include "display/ValuePanel.h"

#include "display/Canvas.h"
#include "display/Colour.h"
#include "display/Fonts.h"

namespace qm52::display {

namespace {
PanelSink& Sink() {
    static PanelSink sink;
    return sink;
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
    if (Sink()) Sink()(ComposeValuePanel(ValuePanel));
}

QImage ComposeValuePanel(const TTemp& panel) {
    QImage image(PanelWidth, PanelHeight, QImage::Format_RGB32);
    Canvas canvas(image);
    const QColor back = ToQColor(panel.BackColor);
    canvas.SetPen(back, 1);
    canvas.SetBrush(back);
    canvas.SetFont(PanelFont(panel.FontSize), ToQColor(panel.FontColor));
    const int textWidth = canvas.TextWidth(panel.Text);
    const int textHeight = canvas.TextHeight();
    canvas.Rectangle(0, 0, PanelWidth, PanelHeight);
    canvas.TextOut(PanelWidth / 2 - textWidth / 2, PanelHeight / 2 - textHeight / 2, panel.Text);
    return image;
}

void SetValuePanelSink(PanelSink sink) { Sink() = std::move(sink); }

}  // namespace qm52::display
