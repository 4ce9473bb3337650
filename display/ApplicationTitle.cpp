#include "display/ApplicationTitle.h"

#include <QPointer>
#include <QWidget>

namespace qm52::display {

namespace {
QPointer<QWidget>& Window() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

void SetApplicationWindow(QWidget* window) { Window() = window; }

void SetApplicationTitle(const QString& title) {
    QWidget* window = Window();
    if (window && window->windowTitle() != title) window->setWindowTitle(title);
}

}  // namespace qm52::display
