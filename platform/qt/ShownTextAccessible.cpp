// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ShownTextAccessible.h"

#include <QWidget>
#include <utility>

namespace qm52::platform {

// Answers assistive technology from one callback, asked anew for the widget's text on each query,
// so no text is cached here. Whether that text is empty decides both the role and whether the text
// interface is offered, which keeps the two in step. Nothing here notices a change by itself;
// ReportShownTextChange announces it.
ShownTextAccessible::ShownTextAccessible(QWidget* widget, QAccessible::Role withoutText,
                                         TextOf textOf)
    : QAccessibleWidget(widget, withoutText),
      m_withoutText(withoutText),
      m_textOf(std::move(textOf)) {}

QString ShownTextAccessible::ShownText() const { return m_textOf(*widget()); }

QAccessible::Role ShownTextAccessible::role() const {
    return ShownText().isEmpty() ? m_withoutText : QAccessible::StaticText;
}

QString ShownTextAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return ShownText();
    return QAccessibleWidget::text(t);
}

void* ShownTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast selects the text interface's own base subobject; a void* made from plain this would
    // carry the wrong address.
    if (type == QAccessible::TextInterface && !ShownText().isEmpty())
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ShownTextAccessible::text(int startOffset, int endOffset) const {
    const QString shown = ShownText();
    // A start equal to the length passes and gives an empty string. An end past the length needs
    // no check, since mid stops there: 2 to 9 of "12.5" gives ".5".
    if (startOffset < 0 || endOffset < startOffset || startOffset > shown.size()) return {};
    return shown.mid(startOffset, endOffset - startOffset);
}

int ShownTextAccessible::characterCount() const { return static_cast<int>(ShownText().size()); }

void ShownTextAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int ShownTextAccessible::selectionCount() const { return 0; }
void ShownTextAccessible::addSelection(int, int) {}
void ShownTextAccessible::removeSelection(int) {}
void ShownTextAccessible::setSelection(int, int, int) {}
int ShownTextAccessible::cursorPosition() const { return 0; }
void ShownTextAccessible::setCursorPosition(int) {}
QRect ShownTextAccessible::characterRect(int) const { return {}; }
int ShownTextAccessible::offsetAtPoint(const QPoint&) const { return -1; }
void ShownTextAccessible::scrollToSubstring(int, int) {}

// The whole text is one run without attributes, whatever offset is asked for.
QString ShownTextAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void ReportShownTextChange(QWidget* widget, const QString& before, const QString& after) {
    if (!QAccessible::isActive()) return;  // nobody listens: spare the events
    QAccessibleValueChangeEvent valueChange(widget, after);
    QAccessible::updateAccessibility(&valueChange);
    // Position 0 with both full texts reports a replacement of everything, not the smallest
    // difference.
    QAccessibleTextUpdateEvent textChange(widget, 0, before, after);
    QAccessible::updateAccessibility(&textChange);
}

}  // namespace qm52::platform
