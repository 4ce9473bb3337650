// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/ApplicationTitle.h"

#include <QPointer>
#include <QWidget>

namespace qm52::display {

namespace {
// Keeps the one registered window and holds back a title set before there is one, handing it over
// on registration.
struct TitleState {
    QPointer<QWidget> Window;
    QString Pending;  // set while no window was registered
};

TitleState& State() {
    static TitleState state;
    return state;
}
}  // namespace

void SetApplicationWindow(QWidget* window) {
    TitleState& state = State();
    state.Window = window;
    if (window && !state.Pending.isEmpty()) window->setWindowTitle(state.Pending);
    state.Pending.clear();
}

void SetApplicationTitle(const QString& title) {
    TitleState& state = State();
    // QPointer turns null when the window is destroyed, so later titles wait again instead of
    // reaching a dead widget.
    if (!state.Window) {
        state.Pending = title;
        return;
    }
    if (state.Window->windowTitle() != title) state.Window->setWindowTitle(title);
}

}  // namespace qm52::display
