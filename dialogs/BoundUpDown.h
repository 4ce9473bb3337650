// SPDX-License-Identifier: GPL-3.0-or-later
// An up-down bound to the edit that shows its position: a click, or Up or Down in the edit,
// moves the position by the increment within the range and writes it into the edit.
#pragma once

#include <QObject>
#include <QString>

#include "widgets/UpDown.h"

class QLineEdit;

namespace qm52::dialogs {

// One step from the edit's text: a whole number within the range is taken as the current
// position, any other text leaves position as it is; the result stops at the bounds.
int StepUpDown(const QString& editText, int position, int min, int max, int increment,
               widgets::UpDown::Button direction);

class BoundUpDown : public QObject {
    Q_OBJECT
  public:
    // Lives as long as buttons does.
    BoundUpDown(widgets::UpDown* buttons, QLineEdit* edit);

    void SetRange(int min, int max);  // the position stays where it is
    void SetIncrement(int increment);
    void SetPosition(int position);  // kept within the range; the edit shows it

    void Step(widgets::UpDown::Button direction);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    widgets::UpDown* m_buttons;
    QLineEdit* m_edit;
    int m_position = 0;
    int m_min = 0;
    int m_max = 0;
    int m_increment = 1;
};

}  // namespace qm52::dialogs
