// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/PaintBox.h"

#include <QAccessible>
#include <QPainter>
#include <utility>

#include "platform/qt/ShownTextAccessible.h"

namespace qm52::display {

namespace {

// A picture, or a text once the box has a value to tell; its description is the
// announcement while one holds.
class PaintBoxAccessible : public platform::ShownTextAccessible {
  public:
    // The base gets a function instead of a text, so it can read the box's current value when it
    // needs it. The cast holds because the factory makes this object only for a PaintBox.
    explicit PaintBoxAccessible(PaintBox* box)
        : ShownTextAccessible(box, QAccessible::Graphic, [](const QWidget& widget) {
              return static_cast<const PaintBox&>(widget).AccessibleValue();
          }) {}

    QString text(QAccessible::Text t) const override {
        const QString& announcement = static_cast<const PaintBox*>(widget())->Announcement();
        if (t == QAccessible::Description && !announcement.isEmpty()) return announcement;
        return ShownTextAccessible::text(t);
    }
};

// Qt asks with the class name from the meta-object, so the literal must change along with the
// class name or namespace, or boxes lose this interface without any error. A null result lets Qt
// try other factories.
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
    // Compares pixels unless both images share their data, as a cached picture handed over again
    // does.
    if (image == m_image) return;
    m_image = image;
    update();
}

void PaintBox::SetAccessibleValue(const QString& value) {
    if (value == m_accessibleValue) return;
    // The new value is stored before the report, so a client that queries the box in response
    // already reads it.
    const QString before = std::exchange(m_accessibleValue, value);
    platform::ReportShownTextChange(this, before, value);
}

// The text is kept even while no assistive client is active, so one that starts later finds it as
// the description. Repeating the same text raises the alert again.
void PaintBox::Announce(const QString& text) {
    m_announcement = text;
    if (!QAccessible::isActive()) return;
    QAccessibleEvent descriptionChange(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descriptionChange);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void PaintBox::EndAnnouncement() {
    // Without an announcement the description has not changed, so no event is sent.
    if (m_announcement.isEmpty()) return;
    m_announcement.clear();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent descriptionChange(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descriptionChange);
}

void PaintBox::paintEvent(QPaintEvent*) {
    // Comes before the null check, so a box without a picture also announces its paint.
    emit Paint();
    if (m_image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

}  // namespace qm52::display
