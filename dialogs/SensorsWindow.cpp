// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SensorsWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace qm52::dialogs {

namespace {

// Builds the modeless sensors window and passes each new set of bus readings to its table. The
// constructor ties the table view to a model over the measurement, so edits go through the model.
// Refresh then sets the parasite power warning, fills the model and refits the columns, in that
// order.
constexpr int InitialWidth = 760;
constexpr int InitialHeight = 260;

}  // namespace

SensorsWindow::SensorsWindow(QWidget* parent, measure::Measurement& measurement)
    : QDialog(parent),
      m_model(new SensorTableModel(measurement, this)),
      m_table(new QTableView(this)),
      m_warning(new QLabel(this)) {
    setObjectName("Sensors");
    setWindowTitle(QStringLiteral("Sensors"));
    setModal(false);
    m_table->setModel(m_model);
    m_table->setObjectName("SensorTable");
    m_table->setAccessibleName(QStringLiteral("Sensors on the bus"));
    m_table->setAccessibleDescription(
        QStringLiteral("One row per device; check Shown to show a sensor in the main window; "
                       "F2 edits a name or an offset"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click, the platform's edit key or simply typing opens a cell; whether a cell can be
    // edited at all is up to the model's flags.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->setTabKeyNavigation(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_warning->setObjectName("ParasiteWarning");
    m_warning->setWordWrap(true);
    m_warning->setText(QStringLiteral(
        "A sensor on parasite power needs a strong pull-up during its conversion, which an "
        "echoing serial adapter cannot give: power it from its VDD pin where you can."));
    m_warning->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_warning);
    resize(InitialWidth, InitialHeight);
}

void SensorsWindow::Refresh(std::vector<measure::BusSensorStatus> sensors, std::string shownId) {
    // Must run before the list is moved into the model below, which may leave it empty. One
    // parasitic sensor is enough; an empty list gives false and hides the warning.
    const bool parasite = std::any_of(sensors.begin(), sensors.end(),
                                      [](const auto& sensor) { return sensor.Parasite; });
    m_warning->setVisible(parasite);
    m_model->Refresh(std::move(sensors), std::move(shownId));
    // Needs the new rows in the model first. It runs on every refresh, so a column width dragged
    // by the user lasts only until the next one.
    m_table->resizeColumnsToContents();
}

}  // namespace qm52::dialogs
