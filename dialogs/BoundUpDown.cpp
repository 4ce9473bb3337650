// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/BoundUpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace qm52::dialogs {

// Keeps a position, the text of an edit and a pair of buttons in step. A click and an arrow key
// both end in Step, which runs the text and the last position through StepUpDown and gives the
// result to SetPosition, which writes the edit. With range 0 to 100, position 5 and increment 1,
// Up on the text "40" gives 41, while "abc" or "500" is ignored and gives 6. The sum is made in
// long long so that it cannot overflow int before the clamp.
int StepUpDown(const QString& editText, int position, int min, int max, int increment,
               widgets::UpDown::Button direction) {
    bool isNumber = false;
    const int shown = editText.trimmed().toInt(&isNumber, 10);
    if (isNumber && shown >= min && shown <= max) position = shown;
    const long long moved = static_cast<long long>(position) +
                            (direction == widgets::UpDown::Up ? increment : -increment);
    return static_cast<int>(std::clamp<long long>(moved, min, max));
}

BoundUpDown::BoundUpDown(widgets::UpDown* buttons, QLineEdit* edit)
    : QObject(buttons), m_buttons(buttons), m_edit(edit) {
    connect(buttons, &widgets::UpDown::Click, this, &BoundUpDown::Step);
    edit->installEventFilter(this);
}

void BoundUpDown::SetRange(int min, int max) {
    m_min = min;
    m_max = max;
}

void BoundUpDown::SetIncrement(int increment) { m_increment = increment; }

void BoundUpDown::SetPosition(int position) {
    // Needs m_min no greater than m_max. Before SetRange both are 0, so any position becomes 0:
    // set the range first.
    m_position = std::clamp(position, m_min, m_max);
    m_edit->setText(QString::number(m_position));
}

void BoundUpDown::Step(widgets::UpDown::Button direction) {
    SetPosition(StepUpDown(m_edit->text(), m_position, m_min, m_max, m_increment, direction));
}

bool BoundUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress && m_buttons->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows on the numeric keypad carry KeypadModifier, so it is masked out; with Shift, Ctrl
        // or Alt held, the key goes on to the edit.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            Step(key->key() == Qt::Key_Up ? widgets::UpDown::Up : widgets::UpDown::Down);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qm52::dialogs
