/*
 * Passes the results of opening a port to the main window: menu entries get or lose their check
 * mark, errors come up in a modal box, and the guarded pointers turn null once a widget is
 * destroyed.
 */
#include "dialogs/MenuPortUi.h"

#include <QMessageBox>

namespace qm52::dialogs {

void MenuPortUi::SetPortActions(const std::array<QAction*, PortCount>& actions) {
    for (int i = 0; i < PortCount; ++i) m_actions[i] = actions[i];
}

void MenuPortUi::SetMessageParent(QWidget* parent) { m_parent = parent; }

void MenuPortUi::ClearPortChecks() {
    for (const QPointer<QAction>& action : m_actions) {
        if (action) action->setChecked(false);
    }
}

void MenuPortUi::CheckPort(std::uint8_t port) {
    // Port 1 is entry 0; ports outside 1 to 4, 0 included, are ignored.
    if (port < 1 || port > PortCount) return;
    if (QAction* action = m_actions[port - 1]) action->setChecked(true);
}

void MenuPortUi::ShowPortError(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromStdString(message),
                    QMessageBox::Ok, m_parent);
    box.exec();
}

}  // namespace qm52::dialogs
