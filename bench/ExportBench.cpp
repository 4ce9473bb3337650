// SPDX-License-Identifier: GPL-3.0-or-later
// One export (both files) into a DATA folder in the temporary folder: the CPU time of the
// exporting thread, the file system's work in the kernel included, a quarter of a second apart,
// with the value of the previous export again (a steady temperature) and with a new value every
// time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "measure/DataFiles.h"
#include "measure/MeasureTypes.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace qm52;

constexpr measure::Temp Steady = 21.5L;
constexpr measure::Temp Other = 21.6L;
constexpr std::chrono::milliseconds Pause{250};
constexpr int Exports = 40;

void Export(benchmark::State& state) {
    const bool newValue = state.range(0) != 0;
    test::TempDir folder;
    measure::ExportFileChoice automatic;
    if (!measure::OpenDataFiles(folder.Path() + "/", automatic)) {
        state.SkipWithError("cannot open the export files");
        return;
    }
    measure::Temp t = Steady;
    for (auto _ : state) {
        // As in the program, each export finds caches and the journal as a second of other
        // work has left them, not as the export just before.
        state.PauseTiming();
        std::this_thread::sleep_for(Pause);
        state.ResumeTiming();
        if (newValue) t = t == Steady ? Other : Steady;
        if (!measure::WriteDataFiles(t)) {
            state.SkipWithError("an export failed");
            break;
        }
    }
    measure::CloseCelsiusFile();
}
BENCHMARK(Export)
    ->ArgName("new_value")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(Exports)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
