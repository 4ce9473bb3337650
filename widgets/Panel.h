// SPDX-License-Identifier: GPL-3.0-or-later
// A panel of the main window and the dialogs: a raised outer and a lowered inner one-pixel bevel
// and an optional one-line caption. Trailing blanks of the caption count, so a right-aligned "25.0
// °C  " keeps its distance from the edge. Assistive technology reads the caption as the panel's
// value and text, without those blanks.
#pragma once

#include <QFrame>
#include <QString>

namespace qm52::widgets {

class Panel : public QFrame {
    Q_OBJECT
  public:
    explicit Panel(QWidget* parent = nullptr);

    void setText(const QString& text);  // repaints only when the caption changes
    const QString& text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};

}  // namespace qm52::widgets
