// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Thermometer.h"

#include <optional>
#include <tuple>
#include <utility>

#include "display/Canvas.h"
#include "display/Colour.h"
#include "measure/TempFormat.h"

namespace qm52::display {

namespace {

constexpr int TubeX = 53;  // column of the tube's centre in the paint box
constexpr int TubeTop = 7;
constexpr int TubeBottom = 145;
constexpr int ColumnBottom = 146;
constexpr int WidePen = 3;

// 141 pixel rows for the 180 degrees from -55 to 125: 47 rows per 60 degrees.
constexpr measure::Temp ScaleDegrees = 180.0L;
constexpr measure::Temp RowsPerStep = 47.0L;
constexpr measure::Temp DegreesPerStep = 60.0L;

// The bulb's corners counted from the paint box's right and bottom edges.
constexpr int BulbLeft = 29, BulbTop = 10, BulbRight = 10, BulbBottom = 1;
constexpr int ShadowShift = 1;

void DrawTube(Canvas& canvas) {
    canvas.SetPen(ToQColor(TubeColor), WidePen);
    canvas.Line({TubeX, TubeBottom}, {TubeX, TubeTop});
}

void DrawBulb(Canvas& canvas, measure::Colour color, int shift) {
    canvas.SetPen(ToQColor(color), 1);
    canvas.SetBrush(ToQColor(color));
    canvas.Ellipse(ThermWidth - BulbLeft + shift, ThermHeight - BulbTop + shift,
                   ThermWidth - BulbRight + shift, ThermHeight - BulbBottom + shift);
}

}  // namespace

int ColumnTop(measure::Temp t) {
    if (t > measure::RangeTop) return TubeTop;
    // Multiplied before divided, so -25 lands exactly on a half and rounds to the even row.
    const measure::Temp fromTop = ScaleDegrees - (t - measure::RangeBottom);
    return static_cast<int>(measure::RoundHalfEven(fromTop * RowsPerStep / DegreesPerStep)) +
           TubeTop;
}

measure::Colour ColumnColor(measure::Temp t, bool controlT, measure::Temp lol, measure::Temp hil) {
    measure::Colour color = ColumnNormal;
    if (controlT) {
        if (t < lol) color = ColumnLow;
        if (t > hil) color = ColumnHigh;
    }
    return color;
}

QImage BlankThermometer(qreal ratio) {
    QImage image =
        LogicalImage(ThermWidth, ThermHeight, QImage::Format_ARGB32_Premultiplied, ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage ComposeIdleThermometer(qreal ratio) {
    // Made once per ratio; a window seldom sees more than one or two.
    static std::optional<std::pair<qreal, QImage>> last;
    if (last && last->first == ratio) return last->second;
    QImage image = BlankThermometer(ratio);
    {
        Canvas canvas(image);
        DrawTube(canvas);
        DrawBulb(canvas, ShadowColor, ShadowShift);
        DrawBulb(canvas, TubeColor, 0);
    }  // the painter ends here, before the picture is shared
    last.emplace(ratio, image);
    return image;
}

QImage ComposeThermometer(measure::Temp t, measure::Colour color, qreal ratio) {
    // The picture depends only on the column's top row and colour, which seldom change from
    // one cycle to the next: the last one is given back, and the view sees at once that it
    // is unchanged.
    const std::tuple<int, measure::Colour, qreal> key{ColumnTop(t), color, ratio};
    static std::optional<std::pair<decltype(key), QImage>> last;
    if (last && last->first == key) return last->second;
    QImage image = BlankThermometer(ratio);
    {
        Canvas canvas(image);
        DrawTube(canvas);
        DrawBulb(canvas, color, 0);
        canvas.SetPen(ToQColor(color), WidePen);
        canvas.Line({TubeX, ColumnBottom}, {TubeX, std::get<0>(key)});
    }  // the painter ends here, before the picture is shared
    last.emplace(key, image);
    return image;
}

}  // namespace qm52::display
