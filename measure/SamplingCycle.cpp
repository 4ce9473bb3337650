// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SamplingCycle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <numbers>
#include <utility>

#include "bus/OneWire.h"
#include "measure/DataFiles.h"
#include "measure/ShownSensor.h"
#include "measure/TempFormat.h"
#include "platform/Tick.h"

namespace qm52::measure {

namespace {
constexpr Temp DemoAmplitude = 10.0L;
constexpr Temp DemoPeriods = 2.0L;           // full sine periods over the history's length
constexpr const char* ProgramName = "QM52";  // leads its lines on standard error
}  // namespace

SamplingHooks ProductHooks(const SamplingTiming& timing, std::uint8_t port,
                           const bus::SensorIdentity& sensor, NewSensor newSensor) {
    return ProductHooks(timing, bus::PortName(port), sensor, std::move(newSensor));
}

SamplingHooks ProductHooks(const SamplingTiming& timing, const std::string& portName,
                           const bus::SensorIdentity& sensor, NewSensor newSensor) {
    SamplingHooks hooks;
    const bus::RomCode sensorRom = SensorRom(sensor);
    std::vector<bus::RomCode> known;
    if (sensor.SensorType != SensorNone) known.push_back(sensorRom);
    const auto reader = std::make_shared<BusReader>(known);
    hooks.ReadSensors = [reader, conversionMs = timing.ConversionMs] {
        return reader->ReadAll(conversionMs);
    };
    hooks.Rescan = [reader] { reader->Search(); };
    hooks.ShownSensorChanged = [told = sensorRom,
                                newSensor = std::move(newSensor)](const bus::RomCode& rom) mutable {
        if (rom == told) return;
        told = rom;
        if (newSensor) newSensor(bus::IdentifySensor(rom));
    };
    hooks.LineLost = bus::PortLost;
    hooks.Reopen = [reader, portName] {
        const bool open = !portName.empty() && bus::ReopenSensorLine(portName);
        if (open) reader->LineReopened();
        return open;
    };
    hooks.Export = WriteDataFiles;
    hooks.ExportSensors = WriteSensorFiles;
    hooks.TellExport = [](const std::string& text, bool) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, text.c_str());
    };
    hooks.Tick = platform::TickCount;
    hooks.UnixMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    hooks.Sleep = platform::SleepMs;
    return hooks;
}

Temp DemonstrationTemp(std::uint8_t sampleIndex) {
    return DemoAmplitude *
           std::sin(sampleIndex * DemoPeriods * 2.0L * std::numbers::pi_v<Temp> / HistorySize);
}

std::uint32_t CyclePeriodMs(std::uint32_t unitMs, bool oneSecondCycle) {
    return (oneSecondCycle ? 1 : 2) * unitMs;
}

std::int32_t RemainingMs(std::uint32_t cycleStart, std::uint32_t now, std::uint32_t periodMs) {
    const std::uint32_t elapsed = now - cycleStart;
    return static_cast<std::int32_t>(periodMs - elapsed);
}

bool IsFailedReading(Temp t) { return !(std::isfinite(t) && t < InvalidTemp); }

void AddSample(SampleHistory& samples, const HistoryEntry& entry) {
    auto& history = samples.History;
    for (int k = HistorySize - 1; k > 0; --k) history[k] = history[k - 1];
    history[0] = entry;

    if (++samples.SampleIndex == HistorySize) samples.SampleIndex = 0;
    if (samples.SampleCount < HistorySize) ++samples.SampleCount;
    samples.MaxTemp = history[0].Reading;
    samples.MinTemp = history[0].Reading;
    for (int k = 1; k < samples.SampleCount; ++k) {
        if (history[k].Reading > samples.MaxTemp) samples.MaxTemp = history[k].Reading;
        if (history[k].Reading < samples.MinTemp) samples.MinTemp = history[k].Reading;
    }
}

std::string TitleText(Temp t, bool sensorError) {
    if (sensorError) return "Sensor rerror!";
    return "t = " + FormatTemp(t) + " °C";
}

SamplingCycle::SamplingCycle(Measurement& measurement, SamplingHooks hooks,
                             std::uint32_t periodUnitMs)
    : m_measurement(measurement),
      m_hooks(std::move(hooks)),
      m_periodUnitMs(periodUnitMs),
      m_exportMonitor(m_hooks.TellExport) {}

void SamplingCycle::Run() noexcept {
    try {
        if (Begin()) {
            do {
                RunCycle();
            } while (m_measurement.ProcessState.load() != ProcessStopped);
        }
    } catch (...) {
        // Nothing can be shown from here; the end below still tells the waiting GUI thread.
    }
    try {
        AwaitDisplay();
    } catch (...) {
        // As above: the end is told whatever the last redraw did.
    }
    m_measurement.ProcessState.store(ProcessFinished);
}

void SamplingCycle::AwaitDisplay() {
    if (m_hooks.AwaitDisplay) m_hooks.AwaitDisplay();
}

bool SamplingCycle::Begin() {
    m_hooks.UpdateDisplay();
    // The start's redraw is synchronised: the GUI thread sets ProcessState 1 after starting
    // the thread and uses the bus until it returns to its loop.
    AwaitDisplay();
    // Only a 1 becomes 2: a stop request (0) made before this point stays and ends the run.
    std::uint8_t starting = ProcessStarting;
    return m_measurement.ProcessState.compare_exchange_strong(starting, ProcessRunning);
}

SamplingCycle::Outcome SamplingCycle::RunCycle() {
    // After a paced pause the cycle starts at its planned time rather than at the tick read
    // on waking, so the sleep's lateness does not add up from cycle to cycle.
    const std::uint32_t now = m_hooks.Tick();
    const std::uint32_t cycleStart = m_plannedStart.value_or(now);
    m_plannedStart.reset();
    RescanIfDue();
    const Temp t = Produce();

    if (IsFailedReading(t)) {
        if (m_failures < SilentRetries) {
            ++m_failures;
            Publish(t, false, false);
            return Outcome::Retried;
        }
    } else {
        m_failures = 0;  // every run of failures gets its own silent retries
    }

    // After this, the GUI thread may use the export files until it clears the pause.
    std::uint8_t requested = PauseRequested;
    m_measurement.SavePause.compare_exchange_strong(requested, PauseAcknowledged);
    const bool exported = ExportIfDue(t);
    m_measurement.SaveCounter.fetch_add(1);  // 8 bits: 255 wraps to 0
    Publish(t, true, !exported);

    m_hooks.UpdateDisplay();
    m_hooks.SetTitle(TitleText(t, IsFailedReading(t)));

    const std::uint32_t periodMs =
        CyclePeriodMs(m_periodUnitMs, m_measurement.OneSecondCycle.load());
    const std::int32_t remaining = RemainingMs(cycleStart, m_hooks.Tick(), periodMs);
    if (remaining > 0) {
        m_hooks.Sleep(static_cast<std::uint32_t>(remaining));
        m_plannedStart = cycleStart + periodMs;  // a late cycle makes up no time
    }
    return Outcome::Completed;
}

void SamplingCycle::Publish(Temp t, bool reported, bool exportFailed) {
    const bool failed = IsFailedReading(t);
    AwaitDisplay();
    const HistoryEntry entry{t, m_measurement.LoL.Load(), m_measurement.HiL.Load()};
    m_measurement.Published.Modify([&](PublishedReading& published) {
        ReadingCounters& counters = published.Counters;
        ++counters.ReadingCount;
        if (failed) ++counters.FailedReadingCount;
        counters.Reconnects += std::exchange(m_reconnects, 0);
        if (exportFailed) ++counters.ExportErrorCount;
        published.Sensors = m_sensors;
        if (!reported) return;
        if (!failed) AddSample(published.Samples, entry);
        published.SensorError = failed;
        if (m_measured && m_hooks.Record) m_hooks.Record(published);
    });
}

// A search between two cycles: at the first, after a reconnect, after a sensor went, or at
// the user's request.
void SamplingCycle::RescanIfDue() {
    if (!m_measurement.SensorFound.load()) return;
    const bool requested = m_measurement.RescanRequested.exchange(false);
    if (!std::exchange(m_rescanDue, false) && !requested) return;
    if (!m_hooks.Rescan) return;
    try {
        m_hooks.Rescan();
    } catch (...) {
        // A search that went wrong leaves the sensors as they were.
    }
}

Temp SamplingCycle::Produce() {
    m_measured = m_measurement.SensorFound.load();
    if (!m_measured) {
        return DemonstrationTemp(m_measurement.Published.Read(
            [](const PublishedReading& published) { return published.Samples.SampleIndex; }));
    }
    std::vector<SensorResult> results;
    try {
        results = ReadReconnecting();
    } catch (...) {
        // A pass that went wrong in any way failed for every sensor.
        results = FailedPass(bus::ReadFailure::LostEcho);
    }
    return Track(results);
}

// At most one reopen per cycle, so a line that stays away costs one attempt per period. The
// attempt right after a reading that lost the line lets go of the gone device at once: a USB
// converter that comes back while its old descriptor is still held gets a new name.
std::vector<SensorResult> SamplingCycle::ReadReconnecting() {
    const bool lostBefore = m_hooks.LineLost && m_hooks.LineLost();
    if (lostBefore && !Reconnect()) return FailedPass(bus::ReadFailure::LineLost);
    std::vector<SensorResult> results = m_hooks.ReadSensors();
    if (!lostBefore && m_hooks.LineLost && m_hooks.LineLost()) Reconnect();
    return results;
}

std::vector<SensorResult> SamplingCycle::FailedPass(bus::ReadFailure failure) const {
    std::vector<SensorResult> results;
    for (const BusSensorStatus& status : m_sensors) {
        results.push_back({status.Rom, status.SensorType, status.Parasite, {}});
        if (status.SensorType != SensorNone) results.back().Result.Failure = failure;
    }
    return results;
}

Temp SamplingCycle::Track(const std::vector<SensorResult>& results) {
    const std::int64_t now = m_hooks.UnixMs ? m_hooks.UnixMs() : 0;
    std::vector<BusSensorStatus> statuses;
    statuses.reserve(results.size());
    m_measurement.Calibrations.Read(
        [&](const std::map<std::string, SensorCalibration>& calibrations) {
            for (const SensorResult& result : results) {
                Reading reading = result.Result;
                // No number, or none a sensor can give, is never a reading.
                if (reading.Valid() && IsFailedReading(reading.Value))
                    reading.Failure = bus::ReadFailure::OutOfRange;
                BusSensorStatus status;
                if (const auto old =
                        std::ranges::find(m_sensors, result.Rom, &BusSensorStatus::Rom);
                    old != m_sensors.end()) {
                    status = std::move(*old);
                } else {
                    status.Rom = result.Rom;
                    status.Id = bus::SensorIdText(result.Rom);
                }
                status.SensorType = result.SensorType;
                status.Parasite = result.Parasite;
                const auto calibration = calibrations.find(status.Id);
                status.Calibration =
                    calibration != calibrations.end() ? calibration->second : SensorCalibration{};
                if (status.SensorType != SensorNone) Record(status, reading, now);
                statuses.push_back(std::move(status));
            }
        });
    m_sensors = std::move(statuses);

    const std::optional<std::size_t> shown =
        ShownSensorIndex(m_sensors, m_measurement.ShownSensorId.Load());
    if (!shown) return InvalidTemp;
    const BusSensorStatus& status = m_sensors[*shown];
    if (m_shownRom != status.Rom) {
        m_shownRom = status.Rom;
        if (m_hooks.ShownSensorChanged) m_hooks.ShownSensorChanged(status.Rom);
    }
    return status.FailuresInRow == 0 ? status.Value : InvalidTemp;
}

// A valid reading counts at once. A failed one keeps the sensor's last value and state through
// its silent retries (as the shown sensor's panel does); after them the value is no longer
// current: Gone when the sensor stopped answering, Error otherwise.
void SamplingCycle::Record(BusSensorStatus& status, const Reading& reading, std::int64_t now) {
    status.Failure = reading.Failure;
    if (reading.Valid()) {
        status.Measured = reading.Value;
        status.Value = reading.Value + status.Calibration.Offset;
        status.State = SensorState::Reading;
        status.FailuresInRow = 0;
        const bool first = status.Min == InvalidTemp;
        if (first || status.Value < status.Min) status.Min = status.Value;
        if (first || status.Value > status.Max) status.Max = status.Value;
        status.LastValidUnixMs = now;
        return;
    }
    if (++status.FailuresInRow <= SilentRetries) return;
    status.Measured = InvalidTemp;
    status.Value = InvalidTemp;
    const SensorState state =
        reading.Failure == bus::ReadFailure::NoPresence ? SensorState::Gone : SensorState::Error;
    // A sensor that left may have been swapped for another: the next cycle searches.
    if (state == SensorState::Gone && status.State != SensorState::Gone) m_rescanDue = true;
    status.State = state;
}

bool SamplingCycle::Reconnect() {
    if (!m_hooks.Reopen()) return false;
    ++m_reconnects;
    m_rescanDue = true;  // sensors may have been added while the line was away
    return true;
}

bool SamplingCycle::ExportIfDue(Temp t) {
    Measurement& m = m_measurement;
    if (!(m.SaveCounter.load() >= m.PeriodSave.load() && m.Save.load() &&
          m.SavePause.load() == PauseNone))
        return true;
    m.SaveCounter.store(0);
    ExportResult result;
    try {
        result = m_hooks.Export(t);
        if (m_hooks.ExportSensors) {
            const ExportResult sensors = m_hooks.ExportSensors(m_sensors);
            if (result) result = sensors;
        }
    } catch (const std::exception& error) {
        result = {"", error.what()};
    } catch (...) {
        result = {"", "unknown error"};
    }
    m_exportMonitor.Record(result);
    // A failed export is due again at the next cycle, whatever the export period.
    if (!result) m.SaveCounter.store(m.PeriodSave.load());
    return static_cast<bool>(result);
}

}  // namespace qm52::measure
