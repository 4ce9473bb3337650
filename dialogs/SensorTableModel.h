// SPDX-License-Identifier: GPL-3.0-or-later
// The sensors table's content: one row per device of the bus as the last cycle left it, with
// the user's name and offset from the measurement. Choosing the shown sensor, a name or an
// offset in it goes straight to the measurement, which the cycle reads and QM.ini keeps.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "measure/BusSensors.h"
#include "measure/Measurement.h"

namespace qm52::dialogs {

class SensorTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        ShownColumn,
        NameColumn,
        IdColumn,
        TypeColumn,
        ValueColumn,
        MinColumn,
        MaxColumn,
        StateColumn,
        PowerColumn,
        OffsetColumn,
        ColumnCount
    };

    // The measurement outlives the model; GUI thread only.
    explicit SensorTableModel(measure::Measurement& measurement, QObject* parent = nullptr);

    // The devices of the last cycle and the chosen shown sensor (empty: the first found).
    void Refresh(std::vector<measure::BusSensorStatus> sensors, std::string shownId);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The shown mark, a name or an offset (°C, within measure::MaxCalibrationOffset); false for
    // anything else and for an offset that is no such number.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    bool IsTemperatureSensor(int row) const;
    bool IsShown(int row) const;
    measure::SensorCalibration CalibrationOf(int row) const;
    QString Text(int row, int column) const;

    measure::Measurement& m_measurement;
    std::vector<measure::BusSensorStatus> m_sensors;
    std::string m_shownId;
    int m_shownRow = -1;
};

}  // namespace qm52::dialogs
