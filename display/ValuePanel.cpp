#include "display/ValuePanel.h"

#include <optional>
#include <utility>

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
    // Each cycle sets the text again, mostly unchanged: the same panel gives back the picture
    // made last time, which also lets the view see at once that nothing changed.
    static std::optional<std::pair<TTemp, QImage>> last;
    if (last && last->first == panel) return last->second;
    QImage image(PanelWidth, PanelHeight, QImage::Format_RGB32);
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
    last.emplace(panel, image);
    return image;
}

void SetValuePanelSink(PanelSink sink) { Sink() = std::move(sink); }

}  // namespace qm52::display
