// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Canvas.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qm52::display {

QImage LogicalImage(int width, int height, QImage::Format format, qreal ratio) {
    QImage image(static_cast<int>(std::ceil(width * ratio)),
                 static_cast<int>(std::ceil(height * ratio)), format);
    image.setDevicePixelRatio(ratio);
    // At a fractional ratio the drawing may leave a sliver of the last device pixels.
    if (ratio != 1.0) image.fill(Qt::transparent);
    return image;
}

Canvas::Canvas(QImage& image)
    : m_bits(image.bits()),  // before the painter, which then shares the same pixels
      m_stride(image.bytesPerLine()),
      m_width(image.width()),
      m_height(image.height()),
      m_native(image.devicePixelRatio() == 1.0),
      m_painter(&image) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void Canvas::SetPen(const QColor& colour, int width) {
    m_penColour = colour;
    m_penRgb = colour.rgba();
    m_penWidth = width;
}

void Canvas::SetFont(const QFont& font, const QColor& colour) {
    m_painter.setFont(font);
    m_fontColour = colour;
}

void Canvas::Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    reinterpret_cast<QRgb*>(m_bits + static_cast<std::ptrdiff_t>(y) * m_stride)[x] = m_penRgb;
}

void Canvas::Line(QPoint from, QPoint to) {
    if (!m_native) {
        ScaledLine(from, to);
    } else if (m_penWidth <= 1) {
        ThinLine(from, to);
    } else {
        WideLine(from, to);
    }
}

void Canvas::ThinLine(QPoint from, QPoint to) {
    // Bresenham, leaving out the end point.
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int stepX = from.x() < to.x() ? 1 : -1;
    const int stepY = from.y() < to.y() ? 1 : -1;
    int error = dx + dy;
    QPoint p = from;
    while (p != to) {
        Plot(p.x(), p.y());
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
}

void Canvas::WideLine(QPoint from, QPoint to) {
    // Every pixel whose centre lies within half the pen width of the segment: a stroke with
    // round ends, as many pixels on either side of the line.
    const double radius = m_penWidth / 2.0;
    const double limit = radius * radius;
    const int reach = static_cast<int>(std::ceil(radius));
    const double ax = from.x(), ay = from.y();
    const double abx = to.x() - ax, aby = to.y() - ay;
    const double length = abx * abx + aby * aby;
    for (int y = std::min(from.y(), to.y()) - reach; y <= std::max(from.y(), to.y()) + reach; ++y) {
        for (int x = std::min(from.x(), to.x()) - reach; x <= std::max(from.x(), to.x()) + reach;
             ++x) {
            // Squared distance from the pixel's centre to the nearest point of the segment.
            const double px = x - ax, py = y - ay;
            const double t =
                length > 0 ? std::clamp((px * abx + py * aby) / length, 0.0, 1.0) : 0.0;
            const double dx = px - t * abx, dy = py - t * aby;
            if (dx * dx + dy * dy <= limit) Plot(x, y);
        }
    }
}

void Canvas::ScaledLine(QPoint from, QPoint to) {
    if (from == to && m_penWidth <= 1) return;  // a one-pixel line leaves out its end point
    const QPointF centre(0.5, 0.5);
    const bool straight = from.x() == to.x() || from.y() == to.y();
    if (straight && m_penWidth <= 1) {
        // The pixels from `from` up to `to`, end excluded, as one filled run.
        const int left = std::min(from.x(), to.x() + 1);
        const int top = std::min(from.y(), to.y() + 1);
        const int right = std::max(from.x(), to.x() - 1);
        const int bottom = std::max(from.y(), to.y() - 1);
        const QRect cut(QPoint(left, top), QPoint(right, bottom));
        m_painter.fillRect(cut, m_penColour);
        return;
    }
    // Straight lines stay sharp-edged; slanted ones are smoothed at the finer resolution.
    m_painter.setRenderHint(QPainter::Antialiasing, !straight);
    m_painter.setPen(QPen(m_penColour, m_penWidth, Qt::SolidLine,
                          m_penWidth <= 1 ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin));
    m_painter.drawLine(QPointF(from) + centre, QPointF(to) + centre);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void Canvas::Polyline(std::initializer_list<QPoint> points) {
    // A wide polyline's round joins are the round ends of its segments.
    const QPoint* previous = nullptr;
    for (const QPoint& p : points) {
        if (previous) Line(*previous, p);
        previous = &p;
    }
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    const int width = right - left;
    const int height = bottom - top;
    m_painter.fillRect(left, top, width, height, m_brush);
    // The outline as four one-pixel fills: the pixels of a one-pixel pen's rectangle without
    // the stroker, which such a pen still goes through. In the fill's colour it is there.
    if (m_penColour == m_brush) return;
    m_painter.fillRect(left, top, width, 1, m_penColour);
    m_painter.fillRect(left, bottom - 1, width, 1, m_penColour);
    m_painter.fillRect(left, top, 1, height, m_penColour);
    m_painter.fillRect(right - 1, top, 1, height, m_penColour);
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    // Qt's outline covers width + 1 pixels; the old canvas stops before right and bottom.
    m_painter.setPen(QPen(m_penColour, 1));
    m_painter.setBrush(m_brush);
    if (m_native) {
        m_painter.drawEllipse(left, top, right - left - 1, bottom - top - 1);
        return;
    }
    // The same pixels' area: the outline's centre half a pixel inside [left, right).
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void Canvas::TextOut(int x, int y, const QString& text) {
    const QFontMetrics metrics = m_painter.fontMetrics();
    m_painter.fillRect(x, y, metrics.horizontalAdvance(text), metrics.height(), m_brush);
    m_painter.setPen(m_fontColour);
    m_painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

void Canvas::Image(int x, int y, const QImage& image) { m_painter.drawImage(x, y, image); }

int Canvas::TextWidth(const QString& text) const {
    return m_painter.fontMetrics().horizontalAdvance(text);
}

int Canvas::TextHeight() const { return m_painter.fontMetrics().height(); }

}  // namespace qm52::display
