// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/PaintBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace qm52::display {

namespace {

// A picture, or a text once the box has a value to tell.
class PaintBoxAccessible : public QAccessibleWidget {
  public:
    explicit PaintBoxAccessible(PaintBox* box) : QAccessibleWidget(box, QAccessible::Graphic) {}

    QAccessible::Role role() const override {
        return Box()->AccessibleValue().isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Box()->AccessibleValue();
        return QAccessibleWidget::text(t);
    }

  private:
    PaintBox* Box() const { return static_cast<PaintBox*>(widget()); }
};

QAccessibleInterface* PaintBoxFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("qm52::display::PaintBox") && object && object->isWidgetType())
        return new PaintBoxAccessible(static_cast<PaintBox*>(object));
    return nullptr;
}

void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(PaintBoxFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) { InstallAccessibleFactory(); }

void PaintBox::SetImage(const QImage& image) {
    if (image == m_image) return;
    m_image = image;
    update();
}

void PaintBox::SetAccessibleValue(const QString& value) {
    if (value == m_accessibleValue) return;
    m_accessibleValue = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void PaintBox::Announce(const QString& text) {
    setAccessibleDescription(text);
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void PaintBox::paintEvent(QPaintEvent*) {
    emit Paint();
    if (m_image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

}  // namespace qm52::display
