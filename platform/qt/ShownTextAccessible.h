// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads of a widget that paints a text itself (the value panel, a
// field of the window): its name says what it is, its value and its text interface give the
// text it shows now, so a screen reader reads it as it reads a label. A widget that shows no
// text is what it is otherwise (a picture, a frame).
#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <functional>

namespace qm52::platform {

class ShownTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    using TextOf = std::function<QString(const QWidget&)>;
    ShownTextAccessible(QWidget* widget, QAccessible::Role withoutText, TextOf textOf);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The whole text; it has no caret and no selection, and its characters no place of their
    // own on the screen.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    QString ShownText() const;

    QAccessible::Role m_withoutText;
    TextOf m_textOf;
};

// Tells assistive technology, while it listens, that the widget's text changed from before
// to after: as the change of its value and of its text.
void ReportShownTextChange(QWidget* widget, const QString& before, const QString& after);

}  // namespace qm52::platform
