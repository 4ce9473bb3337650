// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Panel.h"

#include <qdrawutil.h>

#include <QAccessible>
#include <QPainter>
#include <utility>

#include "platform/qt/ShownTextAccessible.h"

namespace qm52::widgets {

namespace {
// Draws a bevelled, captioned frame and keeps its accessible text in step with the caption. The
// setters store state and schedule a repaint, and paintEvent draws from that state. The accessible
// object gets the caption through ShownText, trimmed just as in the change setText reports.
constexpr int BevelWidth = 1;
constexpr int Bevels = 2;  // outer raised, inner lowered

// The caption as it reads, without the blanks that keep it off the edge.
QString ShownText(const QWidget& widget) {
    return static_cast<const Panel&>(widget).text().trimmed();
}

QAccessibleInterface* PanelFactory(const QString& className, QObject* object) {
    // This name check is what makes the downcast to Panel in ShownText valid.
    if (className == QLatin1String("qm52::widgets::Panel") && object && object->isWidgetType())
        return new platform::ShownTextAccessible(static_cast<QWidget*>(object), QAccessible::Border,
                                                 ShownText);
    return nullptr;
}

void InstallAccessibleFactory() {
    // The static initialiser runs once, so later panels do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(PanelFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) {
    InstallAccessibleFactory();
    setAutoFillBackground(true);
}

void Panel::setText(const QString& text) {
    if (text == m_text) return;
    // The new caption is stored before the report, so whoever queries the panel in response gets
    // the new text.
    const QString before = std::exchange(m_text, text);
    platform::ReportShownTextChange(this, before.trimmed(), text.trimmed());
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
    // Both bevels take 1 * 2 = 2 pixels per side, so a 100 by 20 panel leaves 96 by 16 for the
    // caption.
    const int inset = BevelWidth * Bevels;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(
        outer.adjusted(inset, inset, -inset, -inset),
        static_cast<int>(m_alignment) | Qt::TextSingleLine | Qt::TextIncludeTrailingSpaces, m_text);
}

}  // namespace qm52::widgets
