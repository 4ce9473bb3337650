// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PortErrorBox.h"

#include <QMessageBox>

namespace qm52::dialogs {

void PortErrorBox::SetMessageParent(QWidget* parent) { m_parent = parent; }

void PortErrorBox::ShowPortError(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromStdString(message),
                    QMessageBox::Ok, m_parent);
    // exec runs a nested event loop, so the caller goes on only after the user has closed the box.
    box.exec();
}

}  // namespace qm52::dialogs
