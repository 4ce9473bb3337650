// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SensorTableModel.h"

#include <QLocale>
#include <algorithm>
#include <optional>

#include "measure/SensorNames.h"
#include "measure/ShownSensor.h"
#include "measure/TempFormat.h"

namespace qm52::dialogs {

namespace {

// headerData picks from this by column number, so the order must match the column constants and
// the count ColumnCount.
const char* const Headers[] = {"Shown", "Name", "Identity", "Type",  "Value",
                               "Min.",  "Max.", "State",    "Power", "Offset"};

QString TempText(measure::Temp t) {
    // Written as a negated less-than so that a NaN, which compares false with everything, gives
    // empty text just like InvalidTemp.
    if (!(t < measure::InvalidTemp)) return QString();
    return QString::fromStdString(measure::FormatTemp(t)) + QStringLiteral(" °C");
}

QString StateText(measure::SensorState state) {
    switch (state) {
        case measure::SensorState::Reading:
            return QStringLiteral("reading");
        case measure::SensorState::Error:
            return QStringLiteral("error");
        case measure::SensorState::Gone:
            return QStringLiteral("gone");
    }
    // Reached only with a value outside the states above; the cell then stays empty.
    return QString();
}

// An offset as the user writes it, with a "°C" after it or not, in the user's or the C locale;
// none when it is no number or lies beyond the calibration's limit.
std::optional<double> ParseOffset(QString text) {
    text.remove(QStringLiteral("°C"));
    text = text.trimmed();
    bool number = false;
    // The user's locale goes first because the editor is filled in that format. Where the comma is
    // the decimal separator, "0,5 °C" is read here and "0.5" by the fallback below.
    double offset = QLocale().toDouble(text, &number);
    if (!number) offset = text.toDouble(&number);
    if (!number || !measure::IsValidCalibrationOffset(offset)) return std::nullopt;
    return offset;
}

}  // namespace

SensorTableModel::SensorTableModel(measure::Measurement& measurement, QObject* parent)
    : QAbstractTableModel(parent), m_measurement(measurement) {}

// Takes over a new snapshot of the bus and tells the views as little as possible: a reset when the
// devices changed, otherwise only new cell contents.
void SensorTableModel::Refresh(std::vector<measure::BusSensorStatus> sensors, std::string shownId) {
    // Rows match only with the same identities in the same order; two devices swapped count as a
    // change. The size is compared first, since std::equal would otherwise read past the end of a
    // shorter m_sensors.
    const bool sameRows = sensors.size() == m_sensors.size() &&
                          std::equal(sensors.begin(), sensors.end(), m_sensors.begin(),
                                     [](const auto& a, const auto& b) { return a.Id == b.Id; });
    // The same devices keep their rows, so an edit under way is not lost.
    if (!sameRows) beginResetModel();
    // Views may read the model as soon as they are notified, so the list, the chosen identity and
    // its row are all updated before either signal below.
    m_sensors = std::move(sensors);
    m_shownId = std::move(shownId);
    const auto shown = measure::ShownSensorIndex(m_sensors, m_shownId);
    // -1 equals no row, so IsShown is false throughout when there is no sensor to show.
    m_shownRow = shown ? static_cast<int>(*shown) : -1;
    if (!sameRows) {
        endResetModel();
    } else if (!m_sensors.empty()) {
        // An empty table is skipped because it has no last row to name: rowCount() - 1 would be
        // -1.
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

int SensorTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows; the same holds for columns.
    return parent.isValid() ? 0 : static_cast<int>(m_sensors.size());
}

int SensorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The row is not checked here, nor in CalibrationOf and Text: callers pass one that exists in
// m_sensors.
bool SensorTableModel::IsTemperatureSensor(int row) const {
    return m_sensors[static_cast<std::size_t>(row)].SensorType != measure::SensorNone;
}

bool SensorTableModel::IsShown(int row) const { return row == m_shownRow; }

// Looks the entry up by identity with find, which adds nothing for a device without one; that
// device gets a default calibration. The result is a copy, so no reference into the map outlives
// the Read call.
measure::SensorCalibration SensorTableModel::CalibrationOf(int row) const {
    const std::string& id = m_sensors[static_cast<std::size_t>(row)].Id;
    return m_measurement.Calibrations.Read([&id](const auto& calibrations) {
        const auto found = calibrations.find(id);
        return found == calibrations.end() ? measure::SensorCalibration{} : found->second;
    });
}

// Name and offset are fetched from the measurement's calibrations at each call, while the other
// cells show the snapshot of the last Refresh. Devices that are no temperature sensors leave
// value, limits and offset empty.
QString SensorTableModel::Text(int row, int column) const {
    const measure::BusSensorStatus& s = m_sensors[static_cast<std::size_t>(row)];
    const bool temperature = IsTemperatureSensor(row);
    switch (column) {
        case ShownColumn:
            return IsShown(row) ? QStringLiteral("shown") : QString();
        case NameColumn:
            return QString::fromStdString(CalibrationOf(row).Name);
        case IdColumn:
            return QString::fromStdString(s.Id);
        case TypeColumn:
            return temperature ? QString::fromLatin1(bus::SensorTypeName(s.SensorType))
                               : QStringLiteral("not a temperature sensor");
        case ValueColumn:
            return temperature ? TempText(s.Value) : QString();
        case MinColumn:
            return temperature ? TempText(s.Min) : QString();
        case MaxColumn:
            return temperature ? TempText(s.Max) : QString();
        case StateColumn:
            return temperature ? StateText(s.State) : QStringLiteral("not read");
        case PowerColumn:
            return s.Parasite ? QStringLiteral(
                                    "parasite: needs a strong pull-up an echo adapter "
                                    "cannot give")
                              : QStringLiteral("external");
        case OffsetColumn:
            return temperature
                       ? QLocale().toString(static_cast<double>(CalibrationOf(row).Offset)) +
                             QStringLiteral(" °C")
                       : QString();
    }
    return QString();
}

QVariant SensorTableModel::data(const QModelIndex& index, int role) const {
    // isValid does not compare the row with the model's size, so an index kept from a longer list
    // is turned away here.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return Text(row, column);
    // Other rows return no check state at all, so the view draws no check box for them.
    if (role == Qt::CheckStateRole && column == ShownColumn && IsTemperatureSensor(row))
        return IsShown(row) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::EditRole && column == NameColumn)
        return QString::fromStdString(CalibrationOf(row).Name);
    // As text, so that the editor takes a sign and the user's decimal separator.
    if (role == Qt::EditRole && column == OffsetColumn)
        return QLocale().toString(static_cast<double>(CalibrationOf(row).Offset));
    return {};
}

QVariant SensorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers count from 1: section 0 shows 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(Headers[section]);
}

Qt::ItemFlags SensorTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Other devices keep the base class's flags: their rows can be selected, but neither checked
    // nor edited.
    if (!index.isValid() || !IsTemperatureSensor(index.row())) return flags;
    if (index.column() == ShownColumn) flags |= Qt::ItemIsUserCheckable;
    if (index.column() == NameColumn || index.column() == OffsetColumn) flags |= Qt::ItemIsEditable;
    return flags;
}

bool SensorTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !IsTemperatureSensor(index.row())) return false;
    // Choice and calibration are stored under the device's identity, not its row, so they stay
    // with the device when the order on the bus changes.
    const std::string id = m_sensors[static_cast<std::size_t>(index.row())].Id;
    if (index.column() == ShownColumn && role == Qt::CheckStateRole) {
        if (value.toInt() != Qt::Checked) return false;  // another sensor's choice unchecks it
        // The measurement gets the choice, and the model's own copies follow at once, so the table
        // is right before the next Refresh.
        m_measurement.ShownSensorId = id;
        m_shownId = id;
        m_shownRow = index.row();
        // Two rows change, the one that gains the check mark and the one that loses it, so the
        // whole column is announced.
        emit dataChanged(this->index(0, ShownColumn), this->index(rowCount() - 1, ShownColumn));
        return true;
    }
    if (role != Qt::EditRole) return false;
    if (index.column() == NameColumn) {
        // The name stored can differ from the one typed; the signal at the end makes the view read
        // it back.
        const std::string name = measure::PlainSensorName(value.toString().toStdString());
        // The [] operator creates the entry for a device that had none; only the name is assigned,
        // so an existing offset is kept.
        m_measurement.Calibrations.Modify(
            [&](auto& calibrations) { calibrations[id].Name = name; });
    } else if (index.column() == OffsetColumn) {
        const auto offset = ParseOffset(value.toString());
        // Refused text leaves the stored offset as it was, and no change is announced.
        if (!offset) return false;
        m_measurement.Calibrations.Modify(
            [&](auto& calibrations) { calibrations[id].Offset = *offset; });
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

}  // namespace qm52::dialogs
