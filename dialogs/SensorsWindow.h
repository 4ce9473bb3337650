// SPDX-License-Identifier: GPL-3.0-or-later
// The sensors table: every device of the bus with its name, identity, type, value, extremes
// since the start, state and power, where the user chooses the shown sensor and sets a
// sensor's name and offset. A window of its own beside the main window, opened from the
// Action menu, refreshed with every redraw while it is open. Keyboard and screen reader reach
// every cell: it is a table view over SensorTableModel.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "dialogs/SensorTableModel.h"

class QLabel;
class QTableView;

namespace qm52::dialogs {

class SensorsWindow : public QDialog {
    Q_OBJECT
  public:
    SensorsWindow(QWidget* parent, measure::Measurement& measurement);

    void Refresh(std::vector<measure::BusSensorStatus> sensors, std::string shownId);

    QTableView* Table() const { return m_table; }
    SensorTableModel* Model() const { return m_model; }
    QLabel* Warning() const { return m_warning; }

  private:
    SensorTableModel* m_model;
    QTableView* m_table;
    QLabel* m_warning;  // said while a sensor is powered parasitically
};

}  // namespace qm52::dialogs
