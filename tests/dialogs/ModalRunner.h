// SPDX-License-Identifier: GPL-3.0-or-later
// Drives modal dialogs in widget tests: runs an action once the dialog's own event loop is
// running, and finds a modal dialog that a handler opened.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace qm52::test {

inline constexpr int ModalTimeoutMs = 20000;  // generous: CI machines are slow and loaded

// Runs the dialog modally, calls act from inside its loop, and returns its result. A dialog
// that act does not close is rejected after the time-out, and timedOut tells so.
inline int RunModal(QDialog& dialog, const std::function<void()>& act, bool* timedOut = nullptr) {
    bool expired = false;
    QTimer::singleShot(0, &dialog, act);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
        expired = true;
        dialog.reject();
    });
    guard.start(ModalTimeoutMs);
    const int result = dialog.exec();
    if (timedOut != nullptr) *timedOut = expired;
    return result;
}

// Once a modal dialog of type T is open (opened by some handler that blocks in its loop),
// calls act with it. Polls, since the handler that opens it does not return until it closes.
template <class T>
void OnModal(const std::function<void(T*)>& act) {
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            act(dialog);
        } else if (clock->elapsed() > ModalTimeoutMs) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
        }
    });
    poll->start(10);
}

}  // namespace qm52::test
