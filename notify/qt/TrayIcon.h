// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon: the state and the value on the icon, the value and state in its tooltip;
// a click shows or hides the main window. It holds no state of the program: the window
// hands it each new status.
#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

#include "notify/TrayStatus.h"

namespace qm52::notify {

// The icon of a status: the program's icon when stopped, else a tile in the state's colour
// (green measuring, red alarm, orange error) with the whole degrees, drawn at each size.
QIcon TrayIconOf(const TrayStatus& status);

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    // toggleWindow runs on a click.
    explicit TrayIcon(std::function<void()> toggleWindow, QObject* parent = nullptr);

    void SetVisible(bool visible);
    bool IsVisible() const { return m_icon.isVisible(); }
    void Show(const TrayStatus& status);
    const TrayStatus& Status() const { return m_status; }
    QSystemTrayIcon& Icon() { return m_icon; }

  private:
    void Activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_icon;
    std::function<void()> m_toggleWindow;
    TrayStatus m_status;
};

}  // namespace qm52::notify
