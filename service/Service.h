// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement without a window: the window's start (settings, port, sensor search, export
// files, feeds) and its sampling cycles on a thread of their own, with the feeds, the event
// lines and systemd's readiness following each cycle instead of a redraw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "bus/PortUi.h"
#include "bus/SensorIdentity.h"
#include "measure/Measurement.h"
#include "measure/SensorPort.h"
#include "service/EventLog.h"
#include "service/Readiness.h"
#include "service/ServiceFeedState.h"
#include "service/ServiceOptions.h"
#include "settings/Settings.h"

namespace qm52::feeds {
class FeedService;
}
namespace qm52::history {
class HistoryWriter;
}

namespace qm52::service {

// Exit codes of sysexits.h, as the probe has them.
inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 64;
inline constexpr int ExitNoSensor = 68;
inline constexpr int ExitNoPort = 69;
inline constexpr int ExitCannotCreate = 73;
inline constexpr int ExitConfig = 78;

// A port that cannot be opened, told in one line.
class LoggedPortUi : public bus::PortUi {
  public:
    void ShowPortError(const std::string& message) override;
};

class Service {
  public:
    explicit Service(ServiceFolders folders);
    // Stops what still runs.
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Everything before the first cycle, as the window's start does it: the settings, the
    // port, the search, the export files and the feeds. ExitOk when the cycles can start,
    // else the exit code, with what went wrong told and the port closed.
    int Start();

    // The sampling cycles on their own thread, until Stop.
    void StartSampling();

    // Ends the cycles after the one in progress (the export files stay whole), tells the feeds
    // that the measurement stopped and ends them (MQTT's "offline"), releases the export file
    // and closes the port with DTR dropped. Once; nothing after a failed Start.
    void Stop();

  private:
    int OpenPort();
    int FindSensor();
    int OpenExports();
    void StartFeeds();
    // The history's writer beside the export files, when this build keeps a history.
    void OpenHistory();
    // After each cycle, on the sampling thread: the event lines, the feeds, systemd.
    void AfterCycle();
    std::uint64_t HistoryErrors() const;  // troubles of the history file, each told once

    ServiceFolders m_folders;
    measure::Measurement m_measurement;
    settings::WindowSettings m_settings;
    AlarmChoice m_alarm;
    LoggedPortUi m_portUi;
    measure::SensorPort m_sensorPort;  // the port opened and the sensor the search found
    std::string m_portPath;            // what the cycles reopen after a loss
    std::string m_portText;            // "COM1 (/dev/ttyUSB0)"
    // The sampling thread's while it runs, the main thread's before and after.
    bus::SensorIdentity m_sensor;
    std::unique_ptr<feeds::FeedService> m_feeds;
    std::shared_ptr<history::HistoryWriter> m_history;  // none in a build without SQLite
    EventLog m_events{""};
    Readiness m_readiness;
    std::thread m_sampling;
    bool m_portOpen = false;
};

}  // namespace qm52::service
