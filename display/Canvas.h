// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing operations of the old window canvas on a 32-bit QImage: corner-coordinate
// rectangles and ellipses whose right and bottom edges are exclusive, one-pixel lines that
// leave out their end point, wide pens with round ends, and text placed by its top-left corner.
// Coordinates are logical pixels. On a picture of device pixel ratio 1 the canvas sets the
// old canvas's pixels; at any other ratio it draws the same shapes at the picture's own
// resolution (curves and ellipses smoothed), so nothing is an enlarged 1x picture.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <initializer_list>

namespace qm52::display {

// A picture of width x height logical pixels at the given device pixel ratio: its pixel size
// is the logical size times the ratio, rounded up.
QImage LogicalImage(int width, int height, QImage::Format format, qreal ratio);

class Canvas {
  public:
    // image: Format_RGB32 or Format_ARGB32_Premultiplied; colours are opaque. The image's
    // device pixel ratio decides how the canvas draws.
    explicit Canvas(QImage& image);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void SetPen(const QColor& colour, int width);
    int PenWidth() const { return m_penWidth; }
    void SetBrush(const QColor& colour) { m_brush = colour; }
    void SetFont(const QFont& font, const QColor& colour);

    // A line from `from` towards `to`: a one-pixel pen leaves out the end point, a wider pen
    // draws the whole stroke with round ends.
    void Line(QPoint from, QPoint to);
    void Polyline(std::initializer_list<QPoint> points);
    // Filled with the brush, outlined with the pen, inside [left, right) x [top, bottom).
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Text on a cell of the brush colour, its top-left corner at (x, y).
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    // A picture copied in with its top-left corner at (x, y).
    void Image(int x, int y, const QImage& image);
    int TextHeight() const;  // the line height of the font

  private:
    void Plot(int x, int y);  // one pixel in the pen's colour, nothing outside the image
    void ThinLine(QPoint from, QPoint to);
    void WideLine(QPoint from, QPoint to);
    // Any other ratio than 1: the line between the two pixels' centres, stroked by the painter.
    void ScaledLine(QPoint from, QPoint to);

    uchar* m_bits;  // 32 bits per pixel; lines are set pixel by pixel
    qsizetype m_stride;
    int m_width;
    int m_height;
    bool m_native;  // device pixel ratio 1: the old canvas's pixels, set one by one
    QPainter m_painter;
    int m_penWidth = 1;
    QColor m_penColour = Qt::black;
    QRgb m_penRgb = QColor(Qt::black).rgba();
    QColor m_brush = Qt::white;
    QColor m_fontColour = Qt::black;
};

}  // namespace qm52::display
