// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/UpDown.h"

#include <QToolButton>

namespace qm52::widgets {

// Turns the clicks of two stacked buttons into one Click signal that names the button, sent
// repeatedly while a button is held, without either taking the keyboard focus.
UpDown::UpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    for (QToolButton* button : {m_up, m_down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { emit Click(Up); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit Click(Down); });
}

void UpDown::resizeEvent(QResizeEvent*) {
    // The lower button gets the spare pixel of an odd height: 21 splits into 10 and 11.
    const int upperHeight = height() / 2;
    m_up->setGeometry(0, 0, width(), upperHeight);
    m_down->setGeometry(0, upperHeight, width(), height() - upperHeight);
}

}  // namespace qm52::widgets
