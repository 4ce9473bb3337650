// SPDX-License-Identifier: GPL-3.0-or-later
// An up-down control: two small arrow buttons, one above the other, that report clicks.
// Not linked to an edit; whoever uses it decides what a click does.
#pragma once

#include <QWidget>

class QToolButton;

namespace qm52::widgets {

class UpDown : public QWidget {
    Q_OBJECT
  public:
    enum Button { Up, Down };

    explicit UpDown(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

  signals:
    void Click(qm52::widgets::UpDown::Button button);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* m_up;
    QToolButton* m_down;
};

}  // namespace qm52::widgets
