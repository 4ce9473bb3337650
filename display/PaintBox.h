// A widget that shows a composed picture and announces its paint events (the main window
// waits for its client area's first one). It asks for a repaint only when its picture
// changed, so an unchanged display causes no paint; a paint draws the picture it holds and
// runs nothing else.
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
};

}  // namespace qm52::display
