// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SamplingCycle.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <numbers>
#include <utility>

#include "bus/OneWire.h"
#include "measure/DataFiles.h"
#include "measure/TempFormat.h"
#include "platform/Tick.h"

namespace qm52::measure {

namespace {
constexpr Temp DemoAmplitude = 10.0L;
constexpr Temp DemoPeriods = 2.0L;           // full sine periods over the history's length
constexpr const char* ProgramName = "QM52";  // leads its lines on standard error
}  // namespace

SamplingHooks ProductHooks(const SamplingTiming& timing, std::uint8_t port,
                           const bus::SensorIdentity& sensor, SensorReader::NewSensor newSensor) {
    return ProductHooks(timing, bus::PortName(port), sensor, std::move(newSensor));
}

SamplingHooks ProductHooks(const SamplingTiming& timing, const std::string& portName,
                           const bus::SensorIdentity& sensor, SensorReader::NewSensor newSensor) {
    SamplingHooks hooks;
    const auto reader = std::make_shared<SensorReader>(sensor, std::move(newSensor));
    hooks.ReadSensor = [reader, conversionMs = timing.ConversionMs] {
        return reader->Read(conversionMs).Value;
    };
    hooks.LineLost = bus::PortLost;
    hooks.Reopen = [reader, portName] {
        const bool open = !portName.empty() && bus::ReopenSensorLine(portName);
        if (open) reader->LineReopened();
        return open;
    };
    hooks.Export = WriteDataFiles;
    hooks.TellExport = [](const std::string& text, bool) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, text.c_str());
    };
    hooks.Tick = platform::TickCount;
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
        if (!reported) return;
        if (!failed) AddSample(published.Samples, entry);
        published.SensorError = failed;
        if (m_measured && m_hooks.Record) m_hooks.Record(published);
    });
}

Temp SamplingCycle::Produce() {
    m_measured = m_measurement.SensorFound.load();
    if (!m_measured) {
        return DemonstrationTemp(m_measurement.Published.Read(
            [](const PublishedReading& published) { return published.Samples.SampleIndex; }));
    }
    try {
        return ReadReconnecting();
    } catch (...) {
        return InvalidTemp;  // a reading that went wrong in any way is a failed one
    }
}

// At most one reopen per cycle, so a line that stays away costs one attempt per period. The
// attempt right after a reading that lost the line lets go of the gone device at once: a USB
// converter that comes back while its old descriptor is still held gets a new name.
Temp SamplingCycle::ReadReconnecting() {
    const bool lostBefore = m_hooks.LineLost && m_hooks.LineLost();
    if (lostBefore && !Reconnect()) return InvalidTemp;
    const Temp t = m_hooks.ReadSensor();
    if (!lostBefore && m_hooks.LineLost && m_hooks.LineLost()) Reconnect();
    return t;
}

bool SamplingCycle::Reconnect() {
    if (!m_hooks.Reopen()) return false;
    ++m_reconnects;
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
