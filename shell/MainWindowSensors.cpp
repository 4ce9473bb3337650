// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands for the sensors of the bus: the sensors table and the rescan.
#include <QAction>

#include "dialogs/SensorsWindow.h"
#include "display/Display.h"
#include "shell/MainWindow.h"

namespace qm52::shell {

void MainWindow::M_SensorsClick() {
    if (!m_sensorsWindow) {
        m_sensorsWindow = new dialogs::SensorsWindow(this, m_measurement);
        const measure::PublishedReading published = m_measurement.Latest();
        m_sensorsWindow->Refresh(published.Sensors, m_measurement.ShownSensorId.Load());
    }
    m_sensorsWindow->show();
    m_sensorsWindow->raise();
    m_sensorsWindow->activateWindow();
}

void MainWindow::M_RescanClick() { m_measurement.RescanRequested = true; }

void MainWindow::RefreshSensorsTable(const display::DisplaySnapshot& snapshot) {
    if (m_sensorsWindow && m_sensorsWindow->isVisible())
        m_sensorsWindow->Refresh(snapshot.Sensors, snapshot.ShownSensorId);
}

}  // namespace qm52::shell
