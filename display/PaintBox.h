// A widget that shows a composed picture and announces its paint events, so that a paint
// can run the display routine first. It asks for a repaint only when its picture changed,
// and never from within its own paint event: an unchanged display causes no further paint.
#pragma once

#include <QImage>
#include <QWidget>

namespace qm52::display {

class PaintBox : public QWidget {
    Q_OBJECT
  public:
    explicit PaintBox(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }

  signals:
    // Emitted at the start of every paint event, before the picture is drawn.
    void Paint();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_image;
    bool m_painting = false;
};

}  // namespace qm52::display
