#include "display/Canvas.h"

#include <QFontMetrics>
#include <QList>
#include <QPolygonF>
#include <cstdlib>

namespace qm52::display {

namespace {

// The pixels of a one-pixel line from `from` to `to`, without `to` (Bresenham).
QList<QPoint> ThinLinePoints(QPoint from, QPoint to) {
    QList<QPoint> points;
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int stepX = from.x() < to.x() ? 1 : -1;
    const int stepY = from.y() < to.y() ? 1 : -1;
    int error = dx + dy;
    QPoint p = from;
    while (p != to) {
        points.append(p);
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            p.rx() += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            p.ry() += stepY;
        }
    }
    return points;
}

// A wide stroke is laid around the centres of its pixels, so that it covers as many pixels on
// either side of its line (Qt's own coordinates lie on the pixels' corners).
const QPointF PixelCentre{0.5, 0.5};

}  // namespace

QPen Canvas::WidePen() const {
    return QPen(m_penColour, m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

Canvas::Canvas(QImage& image) : m_painter(&image) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void Canvas::SetPen(const QColor& colour, int width) {
    m_penColour = colour;
    m_penWidth = width;
}

void Canvas::SetFont(const QFont& font, const QColor& colour) {
    m_painter.setFont(font);
    m_fontColour = colour;
}

void Canvas::Line(QPoint from, QPoint to) {
    if (m_penWidth <= 1) {
        m_painter.setPen(QPen(m_penColour, 1));
        m_painter.drawPoints(ThinLinePoints(from, to));
        return;
    }
    m_painter.setPen(WidePen());
    m_painter.drawLine(QPointF(from) + PixelCentre, QPointF(to) + PixelCentre);
}

void Canvas::Polyline(std::initializer_list<QPoint> points) {
    if (m_penWidth <= 1) {
        const QPoint* previous = nullptr;
        for (const QPoint& p : points) {
            if (previous) Line(*previous, p);
            previous = &p;
        }
        return;
    }
    m_painter.setPen(WidePen());
    m_painter.setBrush(Qt::NoBrush);
    QPolygonF centres;
    for (const QPoint& p : points) centres.append(QPointF(p) + PixelCentre);
    m_painter.drawPolyline(centres);
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    m_painter.fillRect(left, top, right - left, bottom - top, m_brush);
    m_painter.setPen(QPen(m_penColour, 1));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    // Qt's outline covers width + 1 pixels; the old canvas stops before right and bottom.
    m_painter.setPen(QPen(m_penColour, 1));
    m_painter.setBrush(m_brush);
    m_painter.drawEllipse(left, top, right - left - 1, bottom - top - 1);
}

void Canvas::TextOut(int x, int y, const QString& text) {
    const QFontMetrics metrics = m_painter.fontMetrics();
    m_painter.fillRect(x, y, metrics.horizontalAdvance(text), metrics.height(), m_brush);
    m_painter.setPen(m_fontColour);
    m_painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

int Canvas::TextWidth(const QString& text) const {
    return m_painter.fontMetrics().horizontalAdvance(text);
}

int Canvas::TextHeight() const { return m_painter.fontMetrics().height(); }

}  // namespace qm52::display
