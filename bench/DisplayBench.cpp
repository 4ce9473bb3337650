// SPDX-License-Identifier: GPL-3.0-or-later
// The display's cost on the offscreen platform: a full UpdateDisplay with 140 samples and
// both level curves (a new reading each time, and the same reading again), one value
// panel drawing, and the resident memory over 10,000 redraws.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <cmath>
#include <fstream>
#include <vector>

#include "display/AlarmSound.h"
#include "display/PaintBox.h"
#include "display/ValuePanel.h"
#include "measure/Measurement.h"
#include "shell/MainWindow.h"

namespace {

using namespace qm52;

class SilentSound : public display::AlarmSound {
  public:
    void PlayLoop() override {}
    void Stop() override {}
};

// 140 samples of a wave between 17 and 27 degrees, levels 18 and 26 (no alarm).
measure::SampleHistory FullHistory(measure::Temp newest) {
    measure::SampleHistory h;
    for (int e = 0; e < measure::HistorySize; ++e)
        h.History[e] = {22.0L + 5.0L * std::sin(e / 10.0L), 18.0L, 26.0L};
    h.History[0].Reading = newest;
    h.SampleCount = measure::HistorySize;
    h.SampleIndex = 37;
    h.MinTemp = 17.0L;
    h.MaxTemp = 27.0L;
    return h;
}

// The history as a sampling cycle publishes it.
void Publish(shell::MainWindow& window, const measure::SampleHistory& samples) {
    window.SharedMeasurement().Published.Modify(
        [&samples](measure::PublishedReading& published) { published.Samples = samples; });
}

// A measuring window with both curves; successive updates alternate the newest reading, as
// new samples would, so every update composes a changed picture.
struct MeasuringWindow {
    MeasuringWindow() : window(std::make_unique<SilentSound>()) {
        window.Colours().TempColor = 0x000080FF;
        window.Colours().NormalColor = 0x00C4FFC4;
        window.Colours().LPTColor = 0x00FF0000;
        window.Colours().HPTColor = 0x000000FF;
        window.SharedMeasurement().LoL = 18.0L;
        window.SharedMeasurement().HiL = 26.0L;
        window.SharedMeasurement().ProcessState = measure::ProcessRunning;
        window.ControlT->setChecked(true);
        window.AutoScale->setChecked(true);
    }
    void Update(std::size_t i) {
        Publish(window, i % 2 ? odd : even);
        window.UpdateDisplay();
    }
    shell::MainWindow window;
    const measure::SampleHistory even = FullHistory(22.0L);
    const measure::SampleHistory odd = FullHistory(22.4L);
};

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_UpdateDisplay(benchmark::State& state) {
    MeasuringWindow measuring;
    std::size_t i = 0;
    for (auto _ : state) measuring.Update(i++);
}
BENCHMARK(BM_UpdateDisplay)->Unit(benchmark::kMicrosecond);

// The usual cycle of a quiet sensor: the same reading again and the history moved on by one,
// so only the graph's grid and curve positions change.
void BM_UpdateDisplaySteadyReading(benchmark::State& state) {
    MeasuringWindow measuring;
    measure::SampleHistory history = measuring.even;
    std::size_t i = 0;
    for (auto _ : state) {
        history.SampleIndex = static_cast<std::uint8_t>(i++ % measure::HistorySize);
        Publish(measuring.window, history);
        measuring.window.UpdateDisplay();
    }
}
BENCHMARK(BM_UpdateDisplaySteadyReading)->Unit(benchmark::kMicrosecond);

void BM_DrawValuePanel(benchmark::State& state) {
    display::PaintBox view;
    display::ValuePanel panel({0x00C4FFC4, 0x00000000, 36, QStringLiteral("22.5 °C")});
    panel.SetSink([&view](const QImage& image) { view.SetImage(image); });
    // Alternate texts, as a changing reading gives: the same panel again is not drawn anew.
    const QString texts[] = {QStringLiteral("22.5 °C"), QStringLiteral("22.6 °C")};
    std::size_t i = 0;
    for (auto _ : state) panel.SetText(texts[i++ % 2]);
}
BENCHMARK(BM_DrawValuePanel)->Unit(benchmark::kMicrosecond);

// 10,000 redraws after a warm-up that fills the toolkit's caches: the resident size must not
// grow with the number of redraws.
void BM_MemoryOver10000Redraws(benchmark::State& state) {
    constexpr int WarmUp = 1000;
    constexpr int Redraws = 10000;
    MeasuringWindow measuring;
    for (int i = 0; i < WarmUp; ++i) measuring.Update(i);
    long before = 0, after = 0;
    for (auto _ : state) {
        before = ResidentKilobytes();
        for (int i = 0; i < Redraws; ++i) measuring.Update(i);
        after = ResidentKilobytes();
    }
    state.counters["rss_before_kB"] = static_cast<double>(before);
    state.counters["rss_after_kB"] = static_cast<double>(after);
    state.counters["growth_kB"] = static_cast<double>(after - before);
}
BENCHMARK(BM_MemoryOver10000Redraws)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs an application but no screen: the offscreen platform.
    std::vector<char*> qtArgs{argv[0], const_cast<char*>("-platform"),
                              const_cast<char*>("offscreen")};
    int qtArgc = static_cast<int>(qtArgs.size());
    QApplication app(qtArgc, qtArgs.data());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
