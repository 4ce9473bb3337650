// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Graph.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "display/Canvas.h"
#include "display/Fonts.h"
#include "measure/TempFormat.h"

namespace qm52::display {

namespace {

using measure::Temp;

constexpr Temp AutoMargin = 0.5L;

// The plot area [40, 600) x [6, 212) and the rows that bottom and top of the scale map to.
constexpr int PlotLeft = 40;
constexpr int PlotTop = 6;
constexpr int PlotBottomEdge = 212;
constexpr int BottomRow = 211;
constexpr int ScaleRows = BottomRow - PlotTop;  // 205
constexpr int ClampTop = 5;
constexpr int ClampBottom = 212;

constexpr int Divisions = 5;
constexpr int GridMargin = 45;      // grid width = W - 45
constexpr int GridMarginRows = 12;  // row spacing = (H - 12) div 5
constexpr int GridEndInset = 6;     // vertical grid lines end at H - 6
constexpr int PixelsPerSample = 4;
constexpr int ScrollFromCount = 139;  // the grid scrolls once the history is nearly full

constexpr int TickLeft = 33;
constexpr int ScaleStripWidth = 39;  // up to the border's column; the labels end well before
constexpr int TickRight = 38;
constexpr int LabelRight = 25;

constexpr int TempPen = 3;
constexpr int LevelPen = 1;
constexpr int TempShift = 2;  // the temperature curve's segments end 2 pixels right

constexpr measure::Colour GridColor = 0x00C0C0C0;  // silver
constexpr measure::Colour PlotColor = 0x00000000;  // black

// The border covers the row above and below the plot and the column left of it.
constexpr int BorderLeft = 39, BorderTop = 5, BorderRight = 601, BorderBottom = 212;

// The strip left of the plot: background, scale labels and their ticks. It changes only with
// the scale, and its text is the costliest part of the graph, so the last one is kept.
QImage ScaleStrip(const GraphScale& scale, const SystemColours& system, qreal ratio) {
    struct Key {
        Temp Bottom, Top;
        QRgb Face, Text;
        qreal Ratio;
        bool operator==(const Key&) const = default;
    };
    static std::optional<std::pair<Key, QImage>> last;
    const Key key{scale.Bottom, scale.Top, system.ButtonFace.rgba(), system.WindowText.rgba(),
                  ratio};
    if (last && last->first == key) return last->second;

    QImage image = LogicalImage(ScaleStripWidth, GraphHeight, QImage::Format_RGB32, ratio);
    {
        Canvas canvas(image);
        canvas.SetPen(system.ButtonFace, 1);
        canvas.SetBrush(system.ButtonFace);
        canvas.Rectangle(0, 0, ScaleStripWidth, GraphHeight);
        const int rowSpacing = (GraphHeight - GridMarginRows) / Divisions;
        const Temp step = (scale.Top - scale.Bottom) / Divisions;
        canvas.SetPen(ToQColor(PlotColor), 1);
        canvas.SetFont(DefaultFont(), system.WindowText);
        for (int m = 0; m <= Divisions; ++m) {
            const QString label = QString::fromStdString(measure::FormatTemp(scale.Top - m * step));
            const int y = rowSpacing * m;
            canvas.Line({TickLeft, y + PlotTop}, {TickRight, y + PlotTop});
            canvas.TextOut(LabelRight - canvas.TextWidth(label), y, label);
        }
    }  // the painter ends here, before the picture is shared
    last.emplace(key, image);
    return image;
}

void DrawCurve(Canvas& canvas, const measure::SampleHistory& samples, const GraphScale& scale,
               Temp measure::HistoryEntry::*field, measure::Colour color, int penWidth, int shift) {
    const int count = samples.SampleCount;
    const auto column = [count](int entry) {
        return PlotLeft + PixelsPerSample * (count - 1 - entry);
    };
    canvas.SetPen(ToQColor(color), penWidth);
    for (int e = count - 2; e >= 0; --e) {  // the oldest pair first
        canvas.Line({column(e), TempToGraphY(samples.History[e].*field, scale)},
                    {column(e + 1) + shift, TempToGraphY(samples.History[e + 1].*field, scale)});
    }
}

}  // namespace

GraphScale ChooseScale(const measure::SampleHistory& samples, bool autoScale, Temp loT, Temp hiT) {
    if (!autoScale) return {loT, hiT};
    const GraphScale widened{samples.MinTemp - AutoMargin, samples.MaxTemp + AutoMargin};
    const GraphScale clamped{std::max(widened.Bottom, measure::RangeBottom),
                             std::min(widened.Top, measure::RangeTop)};
    // Readings that all lie beyond one end of the range would leave an empty scale, and the
    // mapping would divide by zero or turn upside down: then they keep the widened scale.
    return clamped.Top > clamped.Bottom ? clamped : widened;
}

int TempToGraphY(Temp t, const GraphScale& scale) {
    const Temp exact = BottomRow - (ScaleRows / (scale.Top - scale.Bottom)) * (t - scale.Bottom);
    const auto row = measure::RoundHalfEven(exact);
    return static_cast<int>(std::clamp<std::int64_t>(row, ClampTop, ClampBottom));
}

QImage BlankGraph(const SystemColours& system, qreal ratio) {
    QImage image = LogicalImage(GraphWidth, GraphHeight, QImage::Format_RGB32, ratio);
    image.fill(system.ButtonFace);
    return image;
}

QImage ComposeGraph(const measure::SampleHistory& samples, const GraphScale& scale, bool controlT,
                    const CurveColors& colors, const SystemColours& system, qreal ratio) {
    QImage image = LogicalImage(GraphWidth, GraphHeight, QImage::Format_RGB32, ratio);
    Canvas canvas(image);
    const int w = GraphWidth;
    const int h = GraphHeight;

    // The background only around the plot area and the scale strip: their own fills cover
    // the rest, which would otherwise be filled twice.
    canvas.SetPen(system.ButtonFace, 1);
    canvas.SetBrush(system.ButtonFace);
    canvas.Rectangle(ScaleStripWidth, 0, w, PlotTop);
    canvas.Rectangle(ScaleStripWidth, PlotBottomEdge, w, h);
    canvas.Rectangle(ScaleStripWidth, PlotTop, PlotLeft, PlotBottomEdge);
    canvas.Image(0, 0, ScaleStrip(scale, system, ratio));
    canvas.SetPen(ToQColor(PlotColor), 1);
    canvas.SetBrush(ToQColor(PlotColor));
    canvas.Rectangle(PlotLeft, PlotTop, w, PlotBottomEdge);

    const int gridWidth = w - GridMargin;
    const int spacing = gridWidth / Divisions;
    const int rowSpacing = (h - GridMarginRows) / Divisions;
    const int scroll = samples.SampleCount >= ScrollFromCount
                           ? (samples.SampleIndex * PixelsPerSample) % spacing
                           : 0;

    canvas.SetPen(ToQColor(GridColor), 1);
    for (int i = 1; i <= Divisions; ++i) {
        if (i < Divisions) {
            const int y = rowSpacing * i + PlotTop;
            canvas.Line({PlotLeft, y}, {w - 1, y});
        }
        const int x = (spacing * i - scroll) % gridWidth + PlotLeft;
        canvas.Line({x, PlotTop}, {x, h - GridEndInset});
    }

    if (samples.SampleCount >= 2) {
        DrawCurve(canvas, samples, scale, &measure::HistoryEntry::Reading, colors.TempColor,
                  TempPen, TempShift);
        if (controlT) {
            DrawCurve(canvas, samples, scale, &measure::HistoryEntry::LoL, colors.LPTColor,
                      LevelPen, 0);
            DrawCurve(canvas, samples, scale, &measure::HistoryEntry::HiL, colors.HPTColor,
                      LevelPen, 0);
        }
    }

    // The pen keeps the width the last curve left.
    canvas.SetPen(system.ButtonFace, canvas.PenWidth());
    canvas.Polyline({{BorderLeft, BorderTop},
                     {BorderRight, BorderTop},
                     {BorderRight, BorderBottom},
                     {BorderLeft, BorderBottom},
                     {BorderLeft, BorderTop}});
    return image;
}

}  // namespace qm52::display
