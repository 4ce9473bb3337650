// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Panel.h"

#include <qdrawutil.h>

#include <QPainter>

namespace qm52::widgets {

namespace {
constexpr int BevelWidth = 1;
constexpr int Bevels = 2;  // outer raised, inner lowered
}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) { setAutoFillBackground(true); }

void Panel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    update();
}

void Panel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    const QRect inner = outer.adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
    qDrawShadePanel(&painter, outer, palette(), false, BevelWidth);
    qDrawShadePanel(&painter, inner, palette(), true, BevelWidth);
    if (m_text.isEmpty()) return;
    const int inset = BevelWidth * Bevels;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(
        outer.adjusted(inset, inset, -inset, -inset),
        static_cast<int>(m_alignment) | Qt::TextSingleLine | Qt::TextIncludeTrailingSpaces, m_text);
}

}  // namespace qm52::widgets
