// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ThermometerScale.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <optional>
#include <utility>

#include "display/Canvas.h"
#include "display/Fonts.h"
#include "display/Resources.h"
#include "display/Thermometer.h"

namespace qm52::display {

namespace {

// The geometry assets/make_assets.py gives ThermBG.png, in logical pixels.
constexpr QColor TubeFill(0xE0, 0xE0, 0xE0);
constexpr QColor TubeLight(0xF8, 0xF8, 0xF8);   // the left edge
constexpr QColor TubeShadow(0x94, 0x94, 0x94);  // the right edge
constexpr QColor MarkColour(0x00, 0x00, 0x00);
constexpr int TubeLeft = 36, TubeRight = 51;  // columns, the right one exclusive
constexpr int TubeTop = 1, TubeBottom = 147;  // rows, the bottom one exclusive
constexpr int MajorMarkLeft = 27, MinorMarkLeft = 31, MarkRight = 35;
constexpr int LabelRight = 25;  // labels end left of this column
constexpr int LabelPixels = 7;  // a font whose digits are about five pixels high
constexpr int MarkStep = 5;
constexpr int LowestMark = static_cast<int>(measure::RangeBottom);
constexpr int HighestMark = static_cast<int>(measure::RangeTop);
constexpr int Labelled[] = {125, 100, 75, 50, 25, 0, -25, -55};

bool IsLabelled(int temp) {
    for (const int labelled : Labelled)
        if (labelled == temp) return true;
    return false;
}

// The row of a mark: one above the row where the column drawn for that temperature ends.
int MarkRow(int temp) { return ColumnTop(temp) - 1; }

// The tube's outline, `inset` inside its pixels: straight sides, a round top.
QPainterPath TubePath(qreal inset) {
    const QRectF box = QRectF(TubeLeft, TubeTop, TubeRight - TubeLeft, TubeBottom - TubeTop)
                           .adjusted(inset, inset, -inset, 0);
    const qreal diameter = box.width();
    QPainterPath path;
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + diameter / 2);
    path.arcTo(QRectF(box.left(), box.top(), diameter, diameter), 180, -180);
    path.lineTo(box.right(), box.bottom());
    return path;
}

void DrawTube(QPainter& painter) {
    painter.fillPath(TubePath(0), TubeFill);
    // One pixel of edge inside the outline: light on the left half, shadow on the right.
    const qreal middle = (TubeLeft + TubeRight) / 2.0;
    const QPainterPath edge = TubePath(0.5);
    painter.save();
    painter.setClipRect(QRectF(TubeLeft, 0, middle - TubeLeft, ScaleHeight));
    painter.strokePath(edge, QPen(TubeLight, 1));
    painter.setClipRect(QRectF(middle, 0, TubeRight - middle, ScaleHeight));
    painter.strokePath(edge, QPen(TubeShadow, 1));
    painter.restore();
}

void DrawMarksAndLabels(QPainter& painter) {
    QFont font = DefaultFont();
    font.setPixelSize(LabelPixels);
    painter.setFont(font);
    painter.setPen(MarkColour);
    const int lineHeight = painter.fontMetrics().height();
    for (int temp = LowestMark; temp <= HighestMark; temp += MarkStep) {
        const int row = MarkRow(temp);
        const int left = IsLabelled(temp) ? MajorMarkLeft : MinorMarkLeft;
        painter.fillRect(QRectF(left, row, MarkRight - left, 1), MarkColour);
        if (!IsLabelled(temp)) continue;
        // Centred on the mark, kept inside the picture at its ends.
        const int top = std::clamp(row - lineHeight / 2, 0, ScaleHeight - lineHeight);
        painter.drawText(QRectF(0, top, LabelRight, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(temp, 'f', 1));
    }
}

QImage DrawnScale(qreal ratio) {
    QImage image =
        LogicalImage(ScaleWidth, ScaleHeight, QImage::Format_ARGB32_Premultiplied, ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawTube(painter);
    DrawMarksAndLabels(painter);
    return image;
}

}  // namespace

QImage ThermometerScale(qreal ratio) {
    // Made once per ratio; a window seldom sees more than one or two.
    static std::optional<std::pair<qreal, QImage>> last;
    if (last && last->first == ratio) return last->second;
    QImage image;
    if (ratio == 1.0) {
        InitResources();
        image = QImage(QStringLiteral(":/ThermBG"))
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        image = DrawnScale(ratio);
    }
    last.emplace(ratio, image);
    return image;
}

}  // namespace qm52::display
