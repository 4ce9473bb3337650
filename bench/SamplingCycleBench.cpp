// SPDX-License-Identifier: GPL-3.0-or-later
// The sampling cycle against owsim with the program's own bus code and export files: CPU
// time (user + sys) per cycle, and the pacing of cycle starts (spread and drift against the
// period). The display and the title are left out: they run on the GUI thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bus/OneWire.h"
#include "bus/SensorSearch.h"
#include "history/HistoryWriter.h"
#include "history/ReadingRecords.h"
#include "measure/DataFiles.h"
#include "measure/Measurement.h"
#include "measure/SamplingCycle.h"
#include "measure/SensorPort.h"
#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"
#include "uartio/uartio.h"

namespace {

using namespace qm52;
using Clock = std::chrono::steady_clock;

constexpr int Cycles = 61;  // 60 intervals between cycle starts
constexpr measure::Temp SimTemp = 23.5L;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// owsim with a bus of `sensors` DS18B20 at SimTemp.
std::vector<std::string> SimArgs(std::int64_t sensors) {
    if (sensors == 1) return {"--type", "ds18b20", "--temp", "23.5"};
    std::vector<std::string> args;
    for (std::int64_t i = 0; i < sensors; ++i)
        args.insert(args.end(), {"--sensor", "ds18b20,temp=23.5"});
    return args;
}

// Runs Cycles cycles of the thread's body on this thread with the given waits, exporting in
// every cycle, and reports CPU per cycle (from the second cycle on: the first searches the
// bus) and the cycle start intervals, for a bus of state.range(0) sensors. Without the sensor
// the cycles measure the demonstration wave: the cycle's own work without the bus. With history,
// every reading goes to a history writer as in the program (its thread's CPU counts too).
void SampleOnOwSim(benchmark::State& state, measure::SamplingTiming timing, bool sensor = true,
                   bool history = false) {
    const std::int64_t sensors = state.range(0);
    test::OwSimProcess sim(SimArgs(sensors));
    test::TempDir folder;
    measure::SensorPort port;
    if (!port.OpenNamed(sim.SlavePath())) {
        state.SkipWithError("cannot open owsim");
        return;
    }
    std::vector<bus::RomCode> roms;
    if (bus::SearchRoms(roms) != bus::ReadFailure::None ||
        roms.size() != static_cast<std::size_t>(sensors)) {
        state.SkipWithError("the search did not find every sensor");
        return;
    }
    port.Sensor = bus::IdentifySensor(roms.front());  // as the search dialog leaves it
    measure::Measurement measurement;
    measurement.SensorFound = sensor;
    measurement.OneSecondCycle = true;
    measurement.Save = true;
    measurement.PeriodSave = 0;
    measure::ExportFileChoice automatic;
    measure::OpenDataFiles(folder.Path() + "/", automatic);
    std::shared_ptr<history::HistoryWriter> writer;
    if (history) {
        history::WriterSettings settings;
        settings.Path = history::HistoryPath(folder.Path() + "/");
        writer = std::make_shared<history::HistoryWriter>(settings);
    }

    for (auto _ : state) {
        std::vector<Clock::time_point> starts;
        int completed = -1;  // the first redraw comes before the first cycle
        int tickCalls = 0;   // two per cycle: its start and its pacing
        bool wrong = false;
        measure::SamplingHooks hooks = measure::ProductHooks(timing, port.OpenPort, port.Sensor);
        double cpuBefore = 0;
        hooks.Tick = [tick = hooks.Tick, &starts, &ticks = tickCalls, &cpuBefore] {
            if (ticks++ % 2 == 0) {
                starts.push_back(Clock::now());  // the cycle's start tick
                if (starts.size() == 2) cpuBefore = CpuSeconds();
            }
            return tick();
        };
        hooks.ReadSensors = [read = hooks.ReadSensors, &wrong, sensors] {
            std::vector<measure::SensorResult> results = read();
            wrong = wrong || results.size() != static_cast<std::size_t>(sensors);
            for (const measure::SensorResult& result : results)
                wrong = wrong || result.Result.Value != SimTemp;
            return results;
        };
        hooks.UpdateDisplay = [&completed, &measurement] {
            if (++completed == Cycles) measurement.ProcessState = measure::ProcessStopped;
        };
        hooks.SetTitle = [](const std::string&) {};
        if (writer)
            hooks.Record = [&writer](const measure::PublishedReading& published) {
                writer->Add(history::RecordsOf(published, history::SystemNowMs(), "28FF"));
            };

        measurement.Published = measure::PublishedReading{};  // an empty history, no error
        measurement.ProcessState = measure::ProcessStarting;
        measure::SamplingCycle(measurement, hooks, timing.PeriodUnitMs).Run();
        if (writer) writer->Flush();  // its commits belong to these cycles
        const double cpu = CpuSeconds() - cpuBefore;
        if (wrong || measurement.Latest().SensorError) {
            state.SkipWithError("a reading failed");  // a retried one would upset the ticks
            break;
        }

        std::vector<double> intervals;
        for (std::size_t i = 1; i < starts.size(); ++i)
            intervals.push_back(
                std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
        const double period =
            measure::CyclePeriodMs(timing.PeriodUnitMs, measurement.OneSecondCycle);
        const auto [low, high] = std::minmax_element(intervals.begin(), intervals.end());
        double worst = 0;
        for (double d : intervals) worst = std::max(worst, std::fabs(d - period));
        const double span =
            std::chrono::duration<double, std::milli>(starts.back() - starts.front()).count();

        state.counters["cpu_ms_per_cycle"] = cpu * 1000.0 / (Cycles - 1);
        if (period == 0) continue;  // back to back: no pacing to judge
        state.counters["interval_min_ms"] = *low;
        state.counters["interval_max_ms"] = *high;
        state.counters["worst_deviation_ms"] = worst;
        state.counters["drift_ms"] = span - period * intervals.size();
    }
    PurgeCOM();
    CloseCOM();
    measure::CloseCelsiusFile();
}

// The product's waits: 750 ms conversion, 1000 ms period. Takes a minute.
void ProductTiming(benchmark::State& state) { SampleOnOwSim(state, measure::SamplingTiming{}); }
BENCHMARK(ProductTiming)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("sensors")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// No waits: cycles back to back, the same CPU work per cycle.
void NoWaits(benchmark::State& state) {
    SampleOnOwSim(state, measure::SamplingTiming{.PeriodUnitMs = 0, .ConversionMs = 0});
}
BENCHMARK(NoWaits)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("sensors")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same two with every reading kept in the history.
void ProductTimingWithHistory(benchmark::State& state) {
    SampleOnOwSim(state, measure::SamplingTiming{}, true, true);
}
BENCHMARK(ProductTimingWithHistory)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
void NoWaitsWithHistory(benchmark::State& state) {
    SampleOnOwSim(state, measure::SamplingTiming{.PeriodUnitMs = 0, .ConversionMs = 0}, true, true);
}
BENCHMARK(NoWaitsWithHistory)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// No waits and no sensor: the cycle's own work (history, export files, hand-overs).
void NoWaitsDemonstration(benchmark::State& state) {
    SampleOnOwSim(state, measure::SamplingTiming{.PeriodUnitMs = 0, .ConversionMs = 0}, false);
}
BENCHMARK(NoWaitsDemonstration)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
