#include "display/PaintBox.h"

#include <QPainter>

namespace qm52::display {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::SetImage(const QImage& image) {
    if (image == m_image) return;
    m_image = image;
    update();
}

void PaintBox::paintEvent(QPaintEvent*) {
    emit Paint();
    if (m_image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

}  // namespace qm52::display
