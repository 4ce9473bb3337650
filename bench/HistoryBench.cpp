// SPDX-License-Identifier: GPL-3.0-or-later
// The history: the size of a sensor-year at 1 Hz (a year simulated in fast time through the
// same appends and thinning steps the writer makes), the insert cost per reading, the time to
// load and to draw the last hour, day, month and year, and the CSV export of a month.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <filesystem>
#include <memory>
#include <sstream>

#include "history/CsvExport.h"
#include "history/HistoryStore.h"
#include "history/qt/HistoryChart.h"
#include "history/qt/HistoryWindow.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace qm52;
using namespace qm52::history;

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Hour = 3600 * Second;
constexpr std::int64_t Day = 24 * Hour;
constexpr std::int64_t YearStart = 1'767'225'600'000;  // 2026-01-01T00:00Z
const std::string Sensor = "28FF0000000001A1";

// A day-and-night wave with the sensor's sixteenths.
double Temperature(std::int64_t t) {
    const double hours = static_cast<double>(t % Day) / Hour;
    return std::round((18.0 + 4.0 * std::sin(hours / 24.0 * 6.283)) * 16.0) / 16.0;
}

// One history file of a year and two days at 1 Hz, built once for the benchmarks that read it.
struct YearFile {
    test::TempDir dir;
    std::string path = HistoryPath(dir.Path() + "/");
    std::int64_t end = YearStart + 367 * Day;
    double buildSeconds = 0;
    std::uintmax_t bytes = 0;

    YearFile() {
        const auto started = std::chrono::steady_clock::now();
        HistoryStore store(path, Connection::Mode::ReadWrite);
        std::vector<Record> batch;
        // The writer's rhythm in fast time: a batch every few seconds' worth, thinned after.
        for (std::int64_t t = YearStart; t < end; t += Second) {
            const double v = Temperature(t);
            batch.push_back({t, Sensor, v, v, Quality::Valid, ""});
            if (batch.size() == 3600) {
                store.Append(batch);
                batch.clear();
                while (store.ThinStep(t, Retention{})) {
                }
            }
        }
        store.Append(batch);
        Connection(path, Connection::Mode::ReadWrite).Execute("PRAGMA wal_checkpoint(TRUNCATE)");
        bytes = std::filesystem::file_size(path);
        buildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

YearFile& Year() {
    static YearFile file;
    return file;
}

// The file of a sensor-year: minute rows for the year, 48 hours of raw readings.
void SensorYearSize(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Year().bytes);
    state.counters["MB"] = static_cast<double>(Year().bytes) / 1e6;
    state.counters["readings"] = static_cast<double>((Year().end - YearStart) / Second);
    state.counters["build_s"] = Year().buildSeconds;
}
BENCHMARK(SensorYearSize)->Iterations(1)->Unit(benchmark::kMillisecond);

// Appends in the writer's batches of 256, each its own transaction, one sensor.
void InsertPerReading(benchmark::State& state) {
    test::TempDir dir;
    HistoryStore store(HistoryPath(dir.Path() + "/"), Connection::Mode::ReadWrite);
    std::int64_t t = YearStart;
    std::vector<Record> batch(256);
    for (auto _ : state) {
        for (Record& r : batch) r = {t += Second, Sensor, 20.5, 20.5, Quality::Valid, ""};
        store.Append(batch);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(InsertPerReading)->Unit(benchmark::kMicrosecond);

const std::int64_t Spans[] = {Hour, Day, 31 * Day, 366 * Day};

// The window's read of a range ending now: raw readings for an hour, minute rows beyond.
void LoadRangeOf(benchmark::State& state) {
    HistoryStore store(Year().path, Connection::Mode::ReadOnly);
    const std::int64_t span = Spans[state.range(0)];
    std::size_t points = 0;
    for (auto _ : state) {
        const LoadedRange loaded = LoadRange(store, Year().end - span, Year().end);
        points = loaded.BySensor.empty() ? 0 : loaded.BySensor.begin()->second.size();
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(LoadRangeOf)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The drawing of a loaded range into the window's picture, 900 x 440 pixels.
void DrawRangeOf(benchmark::State& state) {
    HistoryStore store(Year().path, Connection::Mode::ReadOnly);
    const std::int64_t span = Spans[state.range(0)];
    const LoadedRange loaded = LoadRange(store, Year().end - span, Year().end);
    ChartView view;
    view.FromMs = Year().end - span;
    view.ToMs = Year().end;
    view.MaxStepMs = loaded.MaxStepMs;
    view.LowLevel = 15.0;
    view.HighLevel = 21.0;
    view.CursorMs = Year().end - span / 2;
    const std::vector<ChartSeries> series{
        {QString::fromStdString(Sensor), QColor(200, 30, 30), loaded.BySensor.begin()->second}};
    QImage image(900, 440, QImage::Format_RGB32);
    for (auto _ : state) DrawHistoryChart(image, view, series);
}
BENCHMARK(DrawRangeOf)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A month of minute rows as CSV.
void ExportMonth(benchmark::State& state) {
    HistoryStore store(Year().path, Connection::Mode::ReadOnly);
    std::size_t rows = 0;
    for (auto _ : state) {
        std::ostringstream out;
        rows = WriteCsv(store, YearStart + 100 * Day, YearStart + 131 * Day, out);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(ExportMonth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the drawing's fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
