// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/KeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <string>

namespace qm52::widgets {

KeyFilter::KeyFilter(QWidget* target, CharFilter filter)
    : QObject(target), m_filter(std::move(filter)) {
    // Composed input would reach the edit past the key events this filter sees.
    target->setAttribute(Qt::WA_InputMethodEnabled, false);
    target->installEventFilter(this);
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without a character (arrows, F-keys) and the Delete key are editing commands,
    // not typed characters; Backspace and Ctrl combinations arrive as control characters.
    if (key->text().isEmpty() || key->key() == Qt::Key_Delete) return false;
    const QList<uint> typed = key->text().toUcs4();
    std::u32string received;
    for (const uint c : typed) {
        if (const char32_t r = m_filter(c); r != 0) received += r;
    }
    if (received == std::u32string(typed.begin(), typed.end())) return false;
    if (!received.empty()) {
        QKeyEvent replaced(QEvent::KeyPress, key->key(), key->modifiers(),
                           QString::fromUcs4(received.data(), qsizetype(received.size())),
                           key->isAutoRepeat());
        QCoreApplication::sendEvent(watched, &replaced);
    }
    return true;
}

}  // namespace qm52::widgets
