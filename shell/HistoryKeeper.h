// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's history: the writer the sampling thread hands its readings to, its
// trouble and count for the window and the feeds, its retention, and the history window. A
// build without SQLite keeps none and says so.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "measure/Measurement.h"
#include "settings/HistorySettingsIni.h"

namespace qm52::shell {

class HistoryKeeper {
  public:
    // The history beside DATA/ in dataFolder, kept as long as keep says. Nothing is written
    // (no file made) before the first reading comes.
    HistoryKeeper(const std::string& dataFolder, const settings::HistorySettings& keep);
    ~HistoryKeeper();
    HistoryKeeper(const HistoryKeeper&) = delete;
    HistoryKeeper& operator=(const HistoryKeeper&) = delete;

    // The Record hook of a sampling thread that reads the sensor sensorId. It keeps the writer
    // alive as long as the thread holds it.
    std::function<void(const measure::PublishedReading&)> RecordHook(const std::string& sensorId);
    void SetRetention(const settings::HistorySettings& keep);
    // Troubles reported so far, and the one now (empty: none).
    std::uint64_t ErrorCount() const;
    std::string Trouble() const;
    // Waits until every reading handed in so far is written or failed.
    void Flush();

    // Shows the history window (made at the first call), the levels drawn from measurement.
    void ShowWindow(QWidget* owner, const measure::Measurement& measurement);
    QWidget* Window() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace qm52::shell
