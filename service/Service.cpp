// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/Service.h"

#include <string>
#include <system_error>

#include "bus/OneWire.h"
#include "bus/ReadFailure.h"
#include "bus/SensorCommands.h"
#include "bus/SensorSearch.h"
#include "feeds/qt/FeedService.h"
#include "measure/DataFiles.h"
#include "measure/SamplingCycle.h"
#include "measure/TempFormat.h"
#include "service/ServiceLog.h"
#include "service/ServicePort.h"

#ifdef QM52_HISTORY
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "history/ReadingRecords.h"
#endif

namespace qm52::service {

namespace {

// Runs the measurement from start to end. Start loads the settings, opens the port, finds the
// sensor and opens the export files, and ends at the first failure with its exit code; history and
// feeds follow. StartSampling then runs the cycles on a thread of their own, where the display
// hook calls AfterCycle to hand the measurement's state to the feeds, the event log and systemd.
// Stop joins that thread before it ends the feeds and closes the files and the port. m_portOpen
// tells Stop whether there is anything to end.
std::string OneLine(std::string text) {
    // Each character is replaced on its own and the length stays the same, so a "\r\n" becomes two
    // spaces.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The status systemd shows: the reading as the window's title has it, or the error.
std::string StatusText(const feeds::ReadingState& state) {
    // Tested before the value, because Latest may still hold an earlier valid reading when the
    // newest one failed.
    if (state.SensorError) return "sensor error";
    if (!state.Latest) return "measuring";
    return "t = " + measure::FormatTemp(static_cast<measure::Temp>(*state.Latest)) + " °C";
}

}  // namespace

void LoggedPortUi::ShowPortError(const std::string& message) { Log(OneLine(message)); }

Service::Service(ServiceFolders folders) : m_folders(std::move(folders)) {}

Service::~Service() { Stop(); }

int Service::Start() {
    Log("starting: settings " + m_folders.settingsFile + ", data folder " + m_folders.dataFolder);
    std::error_code readError;
    m_settings = settings::LoadSettingsFile(m_folders.settingsFile, m_measurement, readError);
    // A missing file is the window's first start; one that is there but cannot be read would
    // have the service measure with settings nobody chose.
    if (readError == std::errc::no_such_file_or_directory) {
        Log("settings file " + m_folders.settingsFile + " not read (" + readError.message() +
            "): the defaults hold");
    } else if (readError) {
        Log("settings file " + m_folders.settingsFile + " cannot be read: " + readError.message());
        return ExitConfig;
    }
    m_alarm = {m_settings.ControlT, m_settings.SignalUse};
    m_measurement.OneSecondCycle = true;  // as the window has it on every system it runs on
    // Each step relies on the one before: the search needs an open line, and the export files are
    // opened only once a sensor has answered.
    if (const int failed = OpenPort(); failed != ExitOk) return failed;
    if (const int failed = FindSensor(); failed != ExitOk) return failed;
    if (const int failed = OpenExports(); failed != ExitOk) return failed;
    // Neither of these two steps returns a code, so Start does not turn trouble in them into an
    // exit code.
    OpenHistory();
    StartFeeds();
    return ExitOk;
}

int Service::OpenPort() {
    const std::string com = bus::PortName(m_settings.Port);
    const auto path = ServicePortPath(m_settings.Port, m_folders.settingsFolder);
    if (!path) {
        Log(com + " stands for no serial line: link " + m_folders.settingsFolder + "ports/com" +
            std::to_string(m_settings.Port) + " to the adapter's device");
        return ExitNoPort;
    }
    m_portPath = *path;
    m_portText = com + " (" + m_portPath + ")";
    // Replaces the log built with an empty port name, now that the name is known; its memory of
    // earlier cycles starts afresh too.
    m_events = EventLog(m_portText);
    // Set before the port is opened, because the failure branch below logs nothing itself and
    // leaves the message to m_portUi.
    bus::SetPortUi(&m_portUi);
    if (!m_sensorPort.OpenNamed(m_portPath)) return ExitNoPort;
    // From here on Stop has work to do. A later step that fails closes the line itself and clears
    // this flag again, so Stop then returns at once.
    m_portOpen = true;
    return ExitOk;
}

int Service::FindSensor() {
    const bus::SearchResult search = bus::FindSensor();
    if (!search.Found) {
        Log("no sensor on " + m_portText + ": " + bus::ReadFailureText(search.Failure));
        bus::CloseSensorLine();
        m_portOpen = false;
        return ExitNoSensor;
    }
    // The identity is kept twice: m_sensorPort holds the sensor found by this search, while
    // m_sensor is replaced when the cycles report another one.
    m_sensorPort.Sensor = search.Identity;
    m_sensor = search.Identity;
    m_measurement.SensorFound = true;
    Log("sensor found on " + m_portText + ": " + bus::SensorTypeName(m_sensor.SensorType) +
        ", serial number " + m_sensor.SerialNumber);
    // As the window's start does before its first cycle.
    if (m_sensor.SensorType == bus::SensorDS18B20)
        bus::EnsureTwelveBitResolution(m_sensor.SensorType);
    return ExitOk;
}

int Service::OpenExports() {
    // Export switched off is no failure: the cycles run all the same, with feeds and event lines.
    if (!m_measurement.Save) {
        Log("export files off in the settings");
        return ExitOk;
    }
    bool failed = false;
    measure::SetExportFailureHandler([&failed](const std::string& message) {
        Log("export files: " + OneLine(message));
        failed = true;
    });
    const bool open = measure::OpenDataFiles(m_folders.dataFolder, m_settings.ExportFile);
    // The handler refers to the local variable failed, so it must be taken away before this
    // function returns.
    measure::SetExportFailureHandler(nullptr);
    // A failure told through the handler counts even when OpenDataFiles returns true.
    if (!open || failed) {
        bus::CloseSensorLine();
        m_portOpen = false;
        return ExitCannotCreate;
    }
    Log("exporting to " + measure::CelsiusFilePath() + " and " + measure::FahrenheitFilePath() +
        " every " + std::to_string(m_measurement.PeriodSave.load()) + " cycles");
    return ExitOk;
}

void Service::StartFeeds() {
    // The period is worked out on each call of this function, from OneSecondCycle as it is then,
    // not fixed when the feeds are made.
    m_feeds = std::make_unique<feeds::FeedService>(m_settings.Feeds, [this] {
        return measure::CyclePeriodMs(measure::CycleUnitMs, m_measurement.OneSecondCycle.load());
    });
    m_feeds->Apply();  // what keeps a feed off is told by the feeds themselves
    if (const auto port = m_feeds->MetricsPort(); port != 0)
        Log("Prometheus endpoint on port " + std::to_string(port));
}

void Service::OpenHistory() {
#ifdef QM52_HISTORY
    history::WriterSettings keep;
    keep.Path = history::HistoryPath(m_folders.dataFolder);
    keep.Keep = history::RetentionOf(m_settings.History.RawHours, m_settings.History.MinuteDays);
    // The writer tells its own trouble on standard error, once per episode.
    m_history = std::make_shared<history::HistoryWriter>(keep);
    Log("history in " + keep.Path);
#endif
}

// Call it only after Start returned ExitOk: AfterCycle uses m_feeds without testing it.
void Service::StartSampling() {
    m_measurement.SaveCounter = m_measurement.PeriodSave.load();  // the first cycle exports
    // Set before the thread exists, so that the first update finds a state other than
    // ProcessRunning and AfterCycle does not yet report the service as ready.
    m_measurement.ProcessState = measure::ProcessStarting;
    measure::SamplingHooks hooks =
        measure::ProductHooks({}, m_portPath, m_sensor, [this](const bus::SensorIdentity& sensor) {
            // AfterCycle builds the feed state from m_sensor, so the next refresh already carries
            // the new sensor's name.
            m_sensor = sensor;
            Log("another sensor on " + m_portText + ": " + bus::SensorTypeName(sensor.SensorType) +
                ", serial number " + sensor.SerialNumber);
        });
    hooks.UpdateDisplay = [this] { AfterCycle(); };
    hooks.SetTitle = [](const std::string&) {};  // the status line tells the value instead
    hooks.TellExport = [](const std::string& text, bool) { Log(OneLine(text)); };
#ifdef QM52_HISTORY
    if (m_history)
        hooks.Record = history::RecordHook(m_history, bus::RomCodeText(m_sensor.SerialHigh,
                                                                        m_sensor.SerialLow));
#endif
    // The lambda is mutable so that the hooks can be moved on into the cycle; in a const lambda
    // std::move would not move them.
    m_sampling = std::thread([this, hooks = std::move(hooks)]() mutable {
        measure::SamplingCycle(m_measurement, std::move(hooks), measure::CycleUnitMs).Run();
    });
}

// Gives 0 when there is no writer, so callers need not know whether this build keeps a history.
std::uint64_t Service::HistoryErrors() const {
#ifdef QM52_HISTORY
    if (m_history) return m_history->ErrorCount();
#endif
    return 0;
}

void Service::AfterCycle() {
    feeds::ReadingState state = ServiceFeedState(m_measurement, m_sensor, m_alarm);
    state.HistoryErrors = HistoryErrors();
    m_feeds->Refresh(state);
    // The start's update comes before any reading.
    if (m_measurement.ProcessState.load() != measure::ProcessRunning) return;
    // Reached only in ProcessRunning. An update that comes after Stop has set ProcessStopped still
    // refreshes the feeds, but gives no event line and no watchdog ping.
    for (const std::string& line : m_events.Follow(FactsOf(state, bus::PortLost()))) Log(line);
    m_readiness.CycleDone(StatusText(state));
}

void Service::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (!m_portOpen) return;
    m_portOpen = false;
    m_readiness.Stopping();
    if (m_sampling.joinable()) {
        // Must come before the join, which waits for the cycle in progress; without it the cycles
        // would not be told to end.
        m_measurement.ProcessState = measure::ProcessStopped;
        m_sampling.join();
        // Set again now that the sampling thread has ended, so the last feed state is made from
        // ProcessStopped whatever that thread wrote meanwhile.
        m_measurement.ProcessState = measure::ProcessStopped;
    }
    // Only after the join, since AfterCycle uses m_feeds on the sampling thread. The last state is
    // handed over before reset destroys the feeds.
    if (m_feeds) {
        feeds::ReadingState state = ServiceFeedState(m_measurement, m_sensor, m_alarm);
        state.HistoryErrors = HistoryErrors();
        m_feeds->Refresh(state);
        m_feeds.reset();
    }
#ifdef QM52_HISTORY
    if (m_history) m_history->Flush();  // the last readings are in the file before the end
#endif
    measure::CloseCelsiusFile();
    bus::CloseSensorLine();
    // The port code was given the address of a member, so it is taken back before this object can
    // go; it stays set while the line is being closed.
    bus::SetPortUi(nullptr);
    Log("stopped");
}

}  // namespace qm52::service
