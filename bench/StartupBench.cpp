// SPDX-License-Identifier: GPL-3.0-or-later
// Time from starting QM52 to its main window being mapped on a private X server: program
// load, Qt, the single-instance check, the settings, the port test and the idle display.
// The sensor search comes after the window shows and is not part of it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>

#include "tests/e2e/E2eSupport.h"
#include "tests/support/OwSimProcess.h"

namespace {

using namespace qm52::test;
using Clock = std::chrono::steady_clock;

const std::string IdleTitle = "QM 2.0F";
constexpr int MapTimeoutMs = 30000;

std::string WindowName(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
    std::string text = name;
    XFree(name);
    return text;
}

// Waits for a top-level window titled IdleTitle to be mapped; false on time-out.
bool WaitForMainWindow(Display* display) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(MapTimeoutMs);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && WindowName(display, event.xmap.window) == IdleTitle)
                return true;
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 5);
    }
    return false;
}

void BM_StartToMainWindow(benchmark::State& state) {
    XServer x;
    ProgramFolder folder;  // every port leads nowhere: no search can find anything
    folder.WriteFile("QM.ini", "[GENERAL]\r\nAutoRun=0\r\n[DATA]\r\nSave=0\r\n");
    Display* display = XOpenDisplay(x.Display().c_str());
    if (display == nullptr) throw std::runtime_error("cannot open the X display");
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    for (auto _ : state) {
        const auto start = Clock::now();
        RunningProgram program(folder, x.Display());
        const bool shown = WaitForMainWindow(display);
        const auto elapsed = Clock::now() - start;
        if (!shown) state.SkipWithError("the main window did not appear");
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        program.Signal(SIGKILL);  // the next start clears the socket it leaves
        program.WaitExit(std::chrono::seconds(10));
        XSync(display, True);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_StartToMainWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
