// SPDX-License-Identifier: GPL-3.0-or-later
// The sampling thread's body as plain code: the start hand-over, one cycle after another
// (rescan, reconnect, every sensor's reading and status, the shown sensor's retries, history,
// pause acknowledgement, export, redraw, title, pacing) and the final ProcessState 3. The
// thread, the window, the bus and the clock come in as hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "measure/BusReader.h"
#include "measure/BusSensors.h"
#include "measure/DataFiles.h"
#include "measure/ExportMonitor.h"
#include "measure/Measurement.h"
#include "measure/SensorReading.h"

namespace qm52::measure {

inline constexpr std::uint32_t CycleUnitMs =
    1000;  // a cycle lasts one unit, or two without OneSecondCycle

// The waits of the product; tests shorten them.
struct SamplingTiming {
    std::uint32_t PeriodUnitMs = CycleUnitMs;
    std::uint32_t ConversionMs = ConversionTimeMs;
};

struct SamplingHooks {
    // Redraws on the GUI thread: returns when it has run, or at once when AwaitDisplay is
    // set, which then returns when the last one has run. The cycle awaits the redraw before it
    // publishes the next reading (so each redraw shows the reading it was asked for) and
    // before the run ends (so none runs after the end is told).
    std::function<void()> UpdateDisplay;
    std::function<void()> AwaitDisplay;
    std::function<void(const std::string&)> SetTitle;  // queued; returns at once
    // One pass over the bus: every device's result in the bus's order (BusReader::ReadAll).
    std::function<std::vector<SensorResult>()> ReadSensors;
    // Searches the bus again between two cycles; the next pass carries what it added. Empty:
    // never.
    std::function<void()> Rescan;
    // The shown sensor is now this one (the first time too). Empty: nobody is told.
    std::function<void(const bus::RomCode&)> ShownSensorChanged;
    // The serial line itself is gone (hang-up, I/O error); empty: it never goes.
    std::function<bool()> LineLost;
    // Closes the port and opens the same one again without telling the user; true when open.
    std::function<bool()> Reopen;
    std::function<ExportResult(Temp)> Export;  // WriteDataFiles
    // Each sensor's own file, with Export. Empty: none.
    std::function<ExportResult(const std::vector<BusSensorStatus>&)> ExportSensors;
    // A run of failed exports starts (failing, with what failed) or ends; returns at once.
    ExportMonitor::Tell TellExport;
    // Each reading of the sensors as it is published once its retries are over, never a
    // demonstration value; runs under the publication's lock, so it must return at once (the
    // history queues it). Empty: none kept.
    std::function<void(const PublishedReading&)> Record;
    std::function<std::uint32_t()> Tick;   // the 32-bit millisecond counter
    std::function<std::int64_t()> UnixMs;  // the wall clock; empty: every time is 0
    std::function<void(std::uint32_t)> Sleep;
};

// Told on the sampling thread of another sensor shown in place of the one it started with.
using NewSensor = std::function<void(const bus::SensorIdentity&)>;

// The product's bus (a BusReader that starts with sensor, the one the search found, and
// searches the bus at the first cycle), export (its trouble told on standard error), clocks
// and sleep, and the reconnect of port (1 to 4, the port in use when the thread started; 0, a
// port without a number, is never reopened). A shown sensor other than `sensor` goes to
// newSensor. The display and title stay to be set.
SamplingHooks ProductHooks(const SamplingTiming& timing, std::uint8_t port,
                           const bus::SensorIdentity& sensor, NewSensor newSensor = {});

// The same for a port given by name (a device path, reopened by that name); an empty name is
// never reopened.
SamplingHooks ProductHooks(const SamplingTiming& timing, const std::string& portName,
                           const bus::SensorIdentity& sensor, NewSensor newSensor = {});

// The demonstration wave: two periods of 10 degrees amplitude over 140 samples.
Temp DemonstrationTemp(std::uint8_t sampleIndex);

// One unit with oneSecondCycle, two without.
std::uint32_t CyclePeriodMs(std::uint32_t unitMs, bool oneSecondCycle);

// What is left of the period at tick now, as a signed count; the unsigned difference keeps
// it right across the wrap of the 32-bit tick (and for a start a moment after now).
std::int32_t RemainingMs(std::uint32_t cycleStart, std::uint32_t now, std::uint32_t periodMs);

// A failed reading: InvalidTemp or more, or no number at all.
bool IsFailedReading(Temp t);

// Shifts the entries one place toward the end, puts entry at 0, advances SampleIndex
// (0 to 139) and SampleCount (up to 140) and recomputes the extremes over the held samples.
void AddSample(SampleHistory& samples, const HistoryEntry& entry);

// The application title after a cycle.
std::string TitleText(Temp t, bool sensorError);

class SamplingCycle {
  public:
    enum class Outcome { Retried, Completed };

    // The cycles run on measurement: they read its settings (calibrations and the shown
    // sensor included), follow its ProcessState and publish each reading in it. The first
    // cycle of a measurement searches the bus.
    SamplingCycle(Measurement& measurement, SamplingHooks hooks, std::uint32_t periodUnitMs);

    // The whole body: the first synchronised redraw, the move from 1 to 2, the cycles until
    // ProcessState reads 0, then ProcessState 3 whatever happened.
    void Run() noexcept;

    // The first redraw and the move from 1 to 2; false when a stop request came first.
    bool Begin();

    // One cycle; a retried one returns at once, without pacing. Either publishes its reading
    // once, with the counters.
    Outcome RunCycle();

  private:
    void RescanIfDue();
    Temp Produce();
    std::vector<SensorResult> ReadReconnecting();
    std::vector<SensorResult> FailedPass(bus::ReadFailure failure) const;
    // Each sensor's status after this pass; the shown sensor's value with its offset, or
    // InvalidTemp when its reading failed.
    Temp Track(const std::vector<SensorResult>& results);
    void Record(BusSensorStatus& status, const Reading& reading, std::int64_t now);
    bool Reconnect();
    // False when an export was due and failed.
    bool ExportIfDue(Temp t);
    // Reading t and what came with it, in one piece: the counters always; once the retries
    // are over (reported) the sample, or the sensor error for a failed t.
    void Publish(Temp t, bool reported, bool exportFailed);
    void AwaitDisplay();

    Measurement& m_measurement;
    SamplingHooks m_hooks;
    std::uint32_t m_periodUnitMs;
    std::uint8_t m_failures = 0;                  // failed readings since the last valid one
    std::optional<std::uint32_t> m_plannedStart;  // set by a pause to the next cycle's start
    std::uint32_t m_reconnects = 0;               // reopened lines not yet published
    bool m_measured = false;  // the last reading came from the sensor, not the demonstration
    std::vector<BusSensorStatus> m_sensors;  // as the last pass left them, bus order
    std::optional<bus::RomCode> m_shownRom;  // the shown sensor last told
    bool m_rescanDue = true;  // the start, a reconnect or a sensor gone: search before reading
    ExportMonitor m_exportMonitor;
};

}  // namespace qm52::measure
