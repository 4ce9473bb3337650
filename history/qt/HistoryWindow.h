// SPDX-License-Identifier: GPL-3.0-or-later
// The history window: the stored readings of every sensor over a range (the last hour, day,
// week, month, year or all) with zoom and pan by mouse and keyboard, a cursor, one switchable
// line per sensor, the alarm levels, the history's trouble if any, and the export of the
// shown range to CSV.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "history/HistoryStore.h"
#include "history/qt/HistoryChart.h"
#include "measure/Measurement.h"

namespace qm52::history {

class ChartWidget;

// The series of a range from the store: raw readings up to RawSpanMs, minute rows beyond.
struct LoadedRange {
    std::map<std::string, std::vector<ChartPoint>> BySensor;
    std::int64_t MaxStepMs = 0;
};
inline constexpr std::int64_t RawSpanMs = 6LL * 3600 * 1000;
LoadedRange LoadRange(HistoryStore& store, std::int64_t fromMs, std::int64_t toMs);

class HistoryWindow : public QWidget {
  public:
    // Reads the history file at path (opened when there is one); the alarm levels come from
    // measurement, the writer's trouble from trouble (empty: none), a sensor's shown name
    // from nameOf (its id when empty), now from nowMs.
    HistoryWindow(std::string path, const measure::Measurement& measurement,
                  std::function<std::string()> trouble,
                  std::function<QString(const std::string&)> nameOf,
                  std::function<std::int64_t()> nowMs, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // The last spanMs up to now.
    void ShowLast(std::int64_t spanMs);
    // Everything stored.
    void ShowAll();
    // Zooms by factor (below 1: in) about the time at.
    void Zoom(double factor, std::int64_t at);
    // Moves the range by share of its width (negative: back in time).
    void Pan(double share);
    void SetCursor(std::optional<std::int64_t> at);
    // Writes the shown range of the shown sensors as CSV to file; false when it could not.
    bool ExportShown(const QString& file);

    const ChartView& View() const { return m_view; }
    const QImage& Picture() const;
    QCheckBox* SensorBox(const std::string& id) const;
    QString StateText() const { return m_state->text(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Reload();
    void Redraw();
    void ChooseExportFile();
    bool OpenStore();

    std::string m_path;
    const measure::Measurement& m_measurement;
    std::function<std::string()> m_trouble;
    std::function<QString(const std::string&)> m_nameOf;
    std::function<std::int64_t()> m_nowMs;
    std::unique_ptr<HistoryStore> m_store;
    ChartView m_view;
    LoadedRange m_loaded;
    std::int64_t m_loadedFrom = 0;
    std::int64_t m_loadedTo = 0;
    std::map<std::string, QCheckBox*> m_sensorBoxes;
    QWidget* m_sensorRow = nullptr;
    QLabel* m_state = nullptr;
    ChartWidget* m_chart = nullptr;
    QTimer m_follow;  // a range that ends now keeps up with new readings
    bool m_following = true;
};

}  // namespace qm52::history
