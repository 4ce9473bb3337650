// SPDX-License-Identifier: GPL-3.0-or-later
// Time from starting QM52 to its main window being mapped on a private X server: program
// load, Qt, the single-instance check, the settings, the port test and the idle display;
// once with every port leading nowhere, once with a sensor of owsim's on COM1 and the
// measurement starting by itself. The sensor search comes after the window shows and is
// not part of it. Besides the mean, the median and the fastest start (counters): pin the
// run to one idle core (taskset -c N) for numbers that compare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"
#include "tests/support/OwSimProcess.h"

namespace {

using namespace qm52::test;
using Clock = std::chrono::steady_clock;

// Idle, measuring, or a failed reading.
const std::regex MainTitles("^(QM 2\\.0F|t = .*|Sensor rerror!)$");
const std::regex FloorTitle("^Start-up floor$");
constexpr int MapTimeoutMs = 30000;

std::string WindowName(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
    std::string text = name;
    XFree(name);
    return text;
}

// Waits for a top-level window with a title that titles matches to be mapped; false on
// time-out.
bool WaitForWindow(Display* display, const std::regex& titles) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(MapTimeoutMs);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify &&
                std::regex_match(WindowName(display, event.xmap.window), titles))
                return true;
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 5);
    }
    return false;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs start (which starts a program and returns its process id) again and again, each time
// until a window of the program with a title that titles matches maps, then kills it.
void TimeStarts(benchmark::State& state, const XServer& x, const std::function<pid_t()>& start,
                const std::regex& titles) {
    Display* display = XOpenDisplay(x.Display().c_str());
    if (display == nullptr) throw std::runtime_error("cannot open the X display");
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    std::vector<double> seconds;
    for (auto _ : state) {
        const auto started = Clock::now();
        const pid_t pid = start();
        const bool shown = WaitForWindow(display, titles);
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        if (!shown) state.SkipWithError("the window did not appear");
        state.SetIterationTime(elapsed);
        seconds.push_back(elapsed);
        kill(pid, SIGKILL);  // the next start clears the socket it leaves
        waitpid(pid, nullptr, 0);
        XSync(display, True);
    }
    XCloseDisplay(display);
    if (seconds.empty()) return;
    state.counters["median_ms"] = Median(seconds) * 1000;
    state.counters["min_ms"] = *std::min_element(seconds.begin(), seconds.end()) * 1000;
}

pid_t StartQM52(const ProgramFolder& folder, const XServer& x) {
    return Spawn(folder.File("QM52"), {}, folder.Environment(x.Display()), -1, -1);
}

void BM_StartToMainWindow(benchmark::State& state) {
    XServer x;
    ProgramFolder folder;  // every port leads nowhere: no search can find anything
    folder.WriteFile("QM.ini", "[GENERAL]\r\nAutoRun=0\r\n[DATA]\r\nSave=0\r\n");
    TimeStarts(
        state, x, [&] { return StartQM52(folder, x); }, MainTitles);
}
BENCHMARK(BM_StartToMainWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A DS18B20 on the pseudo-terminal behind COM1, found and read from the start.
void BM_StartToMainWindowWithSensor(benchmark::State& state) {
    XServer x;
    OwSimProcess sensor({"--type", "ds18b20", "--temp", "21.5"});
    ProgramFolder folder;
    LinkPorts(folder.Path(), sensor.SlavePath());
    folder.WriteFile("QM.ini", "[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=0\r\n");
    TimeStarts(
        state, x, [&] { return StartQM52(folder, x); }, MainTitles);
}
BENCHMARK(BM_StartToMainWindowWithSensor)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The plain Qt window, in the same environment.
void BM_StartToPlainQtWindow(benchmark::State& state) {
    XServer x;
    ProgramFolder folder;
    const auto start = [&] {
        return Spawn(QM52_STARTUP_FLOOR, {}, folder.Environment(x.Display()), -1, -1);
    };
    TimeStarts(state, x, start, FloorTitle);
}
BENCHMARK(BM_StartToPlainQtWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
