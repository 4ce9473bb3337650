// SPDX-License-Identifier: GPL-3.0-or-later
// A widget that shows a composed picture and announces its paint events (the main window
// waits for its client area's first one). It asks for a repaint only when its picture
// changed, so an unchanged display causes no paint; a paint draws the picture it holds and
// runs nothing else. For assistive technology a box is a picture, or, once it is given an
// accessible value (the text the picture shows), a text whose value changes are reported.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace qm52::display {

class PaintBox : public QWidget {
    Q_OBJECT
  public:
    explicit PaintBox(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }

    // The text the picture shows; a change is reported as the accessible value's change.
    void SetAccessibleValue(const QString& value);
    const QString& AccessibleValue() const { return m_accessibleValue; }
    // Something the user must hear now (an alarm, a failure): it is reported as an alert and
    // is the description in place of the widget's own until EndAnnouncement.
    void Announce(const QString& text);
    void EndAnnouncement();
    const QString& Announcement() const { return m_announcement; }

  signals:
    // Emitted at the start of every paint event, before the picture is drawn.
    void Paint();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_image;
    QString m_accessibleValue;
    QString m_announcement;
};

}  // namespace qm52::display
