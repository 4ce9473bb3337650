// SPDX-License-Identifier: GPL-3.0-or-later
// qm52-reading-timing PORT COUNT: times COUNT readings of a DS18B20 with the probe's own bus
// code, the conversion wait left out (reset, Skip ROM + Convert T, reset, Skip ROM + Read
// Scratchpad + nine bytes), and prints the bus time and the process CPU time per reading.
// Builds for Linux and Windows alike, so the Wine benchmark compares the two on one owsim.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bus/OneWire.h"
#include "bus/SensorSearch.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorPort.h"
#include "measure/SensorReading.h"
#include "uartio/LastError.h"
#include "uartio/uartio.h"

namespace {

using namespace qm52;

constexpr int ExitFailed = 1;
constexpr std::uint8_t ComPort = 1;  // "COM1": ports/com1 beside the program, or Wine's COM1

double CpuSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    constexpr double TicksPerSecond = 1e7;  // FILETIME counts 100 ns
    return static_cast<double>(ticks(kernel) + ticks(user)) / TicksPerSecond;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (count <= 0 || std::string(argv[1]) != "COM1") {
        std::fprintf(stderr, "usage: qm52-reading-timing COM1 COUNT\n");
        return ExitFailed;
    }
    measure::SensorPort port;
    if (!port.Open(ComPort)) {
        std::fprintf(stderr, "reason: %s\n", uartio::LastError().text.c_str());
        return ExitFailed;
    }
    // The sensor by its ROM, as the program reads it. The first reading reads twice; the
    // timed ones follow it in a row.
    const bus::SearchResult search = bus::FindSensor();
    if (!search.Found) {
        std::fprintf(stderr, "no sensor: %s\n", bus::ReadFailureText(search.Failure));
        return ExitFailed;
    }
    measure::SensorReader reader(measure::SensorRom(search.Identity));
    reader.Read(0);
    int failed = 0;
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (!reader.Read(0).Valid()) ++failed;
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    const double cpuMs = (CpuSeconds() - cpuBefore) * 1e3;
    std::printf("bus_ms_per_reading=%.2f cpu_ms_per_reading=%.3f failed=%d of %d\n",
                elapsed.count() / count, cpuMs / count, failed, count);
    PurgeCOM();
    CloseCOM();
    return failed == 0 ? 0 : ExitFailed;
}
