// How opening the sensor port reaches the user in the program: "Port COM%d not accessible!"
// in an error box, and the check marks of the main window's port menu entries COM1 to COM4.
#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <array>

#include "bus/PortUi.h"

namespace qm52::dialogs {

class MenuPortUi final : public bus::PortUi {
  public:
    inline static constexpr int PortCount = 4;

    // The main window plugs in its entries M_COM1 to M_COM4 (checkable actions) and the
    // window the error box belongs to. Entries that are gone by then are skipped.
    void SetPortActions(const std::array<QAction*, PortCount>& actions);
    void SetMessageParent(QWidget* parent);

    void ClearPortChecks() override;
    void CheckPort(std::uint8_t port) override;
    // A modal box: caption "Error", error icon, OK button.
    void ShowPortError(const std::string& message) override;

  private:
    std::array<QPointer<QAction>, PortCount> m_actions;
    QPointer<QWidget> m_parent;
};

}  // namespace qm52::dialogs
