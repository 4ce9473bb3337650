// SPDX-License-Identifier: GPL-3.0-or-later
// How a port that cannot be opened reaches the user in the program: "Port COM%d not
// accessible!" in an error box over the main window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "bus/PortUi.h"

namespace qm52::dialogs {

class PortErrorBox final : public bus::PortUi {
  public:
    // The window the error box belongs to; nullptr or a window that is gone: none.
    void SetMessageParent(QWidget* parent);

    // A modal box: caption "Error", error icon, OK button.
    void ShowPortError(const std::string& message) override;

  private:
    QPointer<QWidget> m_parent;
};

}  // namespace qm52::dialogs
