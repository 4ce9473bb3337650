// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement the GUI thread and the sampling thread share: the hand-over of the thread's
// start and end, the settings the cycles read, the export's pause, and the reading each cycle
// publishes. The main window owns it and hands it by reference to the sampling thread, the
// display, the saving dialog and the export hand-over. Every member is atomic or guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "measure/BusSensors.h"
#include "measure/Guarded.h"
#include "measure/MeasureTypes.h"

namespace qm52::measure {

// Since the program started: readings taken (silent retries included), how many of them
// failed, serial lines reopened after a loss, exports that failed. The feeds report them.
struct ReadingCounters {
    std::uint64_t ReadingCount = 0;
    std::uint64_t FailedReadingCount = 0;
    std::uint32_t Reconnects = 0;
    std::uint64_t ExportErrorCount = 0;
};

// What the sampling cycles have found so far, published as one piece so that the window, the
// feeds and the notices never see a value of one cycle beside the error flag or a counter of
// another.
struct PublishedReading {
    SampleHistory Samples;     // the history; its entry 0 is the latest value
    bool SensorError = false;  // the last cycle failed after its silent retries
    ReadingCounters Counters;
    // Every device found on the bus, in search order, as the last cycle left it; the shown
    // sensor's reading is also what Samples and SensorError hold.
    std::vector<BusSensorStatus> Sensors;
};

class Measurement {
  public:
    Measurement() = default;
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    // The thread's start and end: the GUI thread sets 1 and 0, the thread 2 and 3.
    std::atomic<std::uint8_t> ProcessState{ProcessStopped};

    // The settings the cycles read; the GUI thread writes them.
    Guarded<Temp> LoL{RangeBottom};  // the alarm levels, recorded with each sample
    Guarded<Temp> HiL{RangeTop};
    std::atomic<bool> Save{false};            // the export is on
    std::atomic<std::uint8_t> PeriodSave{0};  // cycles between exports
    std::atomic<bool> OneSecondCycle{false};  // a cycle lasts one second, else two
    std::atomic<bool> SensorFound{false};     // else the cycles run the demonstration
    // The user's names and offsets by sensor identity (16 hex digits), and the sensor whose
    // reading the window, the title and tempC.txt follow (empty: the first found).
    Guarded<std::map<std::string, SensorCalibration>> Calibrations;
    Guarded<std::string> ShownSensorId;
    // Set to have the cycle search the bus again between two cycles; the cycle clears it.
    std::atomic<bool> RescanRequested{false};

    // The export's count of cycles and its pause (the saving dialog's side in ExportHandOver).
    std::atomic<std::uint8_t> SaveCounter{0};
    std::atomic<std::uint8_t> SavePause{PauseNone};

    // The cycles' results, under one mutex.
    Guarded<PublishedReading> Published;

    // One consistent copy of what the cycles published.
    PublishedReading Latest() const { return Published.Load(); }

    // Marks every entry of the history empty and resets its counters and extremes; the level
    // fields and the reading counters stay.
    void ClearHistory();

    // IsSampling of ProcessState as it is now.
    bool SamplingRunning() const { return IsSampling(ProcessState.load()); }
};

}  // namespace qm52::measure
