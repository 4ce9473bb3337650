// SPDX-License-Identifier: GPL-3.0-or-later
// One round over a bus of 1, 4, 8 and 16 DS18B20 on owsim with the UART's line timing and a
// USB converter's latency timer of 0, 1 or 16 ms: the program's bus code (one Skip ROM +
// Convert T for all, then Match ROM + Read Scratchpad per sensor, the conversion wait
// skipped) beside the line-time floor of the same bytes, and digitemp_DS9097 -a on the same
// bus (a Match ROM conversion and read per sensor, its conversion sleep set to 0); and the
// search of 1, 8 and 20 sensors.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bus/Crc8.h"
#include "bus/SensorCommands.h"
#include "bus/SensorSearch.h"
#include "measure/SensorPort.h"
#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"
#include "uartio/uartio.h"

extern char** environ;

namespace {

using namespace qm52;
using Clock = std::chrono::steady_clock;

constexpr const char* Digitemp = "/usr/bin/digitemp_DS9097";
constexpr double ConversionMs = 750;  // a 12-bit conversion, skipped here, waited in a real round
constexpr int FirstCelsius = 10;      // sensor i reads FirstCelsius + i degrees

// The line time of the round's bytes: a reset is one byte of ten bits at 9600 baud, a slot
// one byte of ten bits at 115200. Convert T for all: reset, Skip ROM and Convert T (two bytes
// of eight slots); per sensor: reset, Match ROM, eight ROM bytes, Read Scratchpad, nine bytes.
constexpr double ResetMs = 10 * 1000.0 / 9600;
constexpr double SlotMs = 10 * 1000.0 / 115200;
constexpr int ConvertBytes = 2;
constexpr int ReadBytes = 1 + 8 + 1 + 9;

double FloorMs(std::int64_t sensors) {
    return ResetMs + ConvertBytes * 8 * SlotMs +
           static_cast<double>(sensors) * (ResetMs + ReadBytes * 8 * SlotMs);
}

// Sensor i's ROM: family 28, serial byte 1 = i + 1; owsim appends the CRC.
bus::RomCode SensorRom(std::int64_t i) {
    bus::RomCode rom{0x28, static_cast<std::uint8_t>(i + 1), 0x10, 0x20, 0x30, 0x40, 0x00, 0};
    rom[7] = bus::Crc8(std::span<const std::uint8_t>(rom.data(), 7));
    return rom;
}

std::unique_ptr<test::OwSimProcess> StartSim(benchmark::State& state) {
    std::vector<std::string> args{"--line-timing", "--latency", std::to_string(state.range(1))};
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const bus::RomCode rom = SensorRom(i);
        char hex[15];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X%02X", rom[0], rom[1], rom[2],
                      rom[3], rom[4], rom[5], rom[6]);
        args.insert(args.end(), {"--sensor", std::string("ds18b20,rom=") + hex +
                                                 ",temp=" + std::to_string(FirstCelsius + i)});
    }
    try {
        return std::make_unique<test::OwSimProcess>(args);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

long SimExchanges(test::OwSimProcess& sim) {
    auto stats = sim.Stats();
    return std::stol(stats.at("resets")) + std::stol(stats.at("slots"));
}

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void SetCounters(benchmark::State& state, double roundMs, double realRoundMs, long failed,
                 long exchanges) {
    const double rounds = static_cast<double>(state.iterations());
    const double floorMs = FloorMs(state.range(0));
    state.counters["round_ms"] = roundMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["x_floor"] = roundMs / floorMs;
    // With the conversion a real round waits: the program's one, digitemp's one per sensor.
    state.counters["real_round_ms"] = realRoundMs;
    state.counters["real_x_floor"] = realRoundMs / (floorMs + ConversionMs);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["exchanges/round"] = static_cast<double>(exchanges) / rounds;
}

// The program's round: ConvertAll, then ReadScratchpadOf each sensor the search found.
void OwnRound(benchmark::State& state) {
    const auto sim = StartSim(state);
    if (!sim) return;
    measure::SensorPort port;
    if (!port.OpenNamed(sim->SlavePath())) {
        state.SkipWithError("cannot open owsim");
        return;
    }
    std::vector<bus::RomCode> roms;
    const bus::ReadFailure failure = bus::SearchRoms(roms);
    if (failure != bus::ReadFailure::None ||
        roms.size() != static_cast<std::size_t>(state.range(0))) {
        const std::string error = "the search found " + std::to_string(roms.size()) + ": " +
                                  bus::ReadFailureText(failure);
        state.SkipWithError(error.c_str());
        return;
    }
    const long before = SimExchanges(*sim);
    long failed = 0;
    double busMs = 0;
    const double cpuBefore = CpuMs();
    for (auto _ : state) {
        const auto start = Clock::now();
        bool ok = bus::ConvertAll() == bus::ReadFailure::None;
        for (const bus::RomCode& rom : roms) {
            bus::Scratchpad pad{};
            // On a loaded machine an echo can miss its budget; the program retries such a
            // read, so it is counted rather than ending the run.
            if (bus::ReadScratchpadOf(rom, pad) != bus::ReadFailure::None) {
                ok = false;
                continue;
            }
            const int celsius = static_cast<std::int16_t>(pad[0] | pad[1] << 8) / 16;
            if (celsius != FirstCelsius + rom[1] - 1) state.SkipWithError("wrong sensor read");
        }
        busMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!ok) ++failed;
    }
    const double rounds = static_cast<double>(state.iterations());
    SetCounters(state, busMs / rounds, busMs / rounds + ConversionMs, failed,
                SimExchanges(*sim) - before);
    state.counters["cpu_ms"] = (CpuMs() - cpuBefore) / rounds;
    PurgeCOM();
    CloseCOM();
}

// The search that finds the bus's sensors (at the start and on a rescan): one round trip per
// bit of each ROM, so its time is the latency's much more than the line's.
void OwnSearch(benchmark::State& state) {
    const auto sim = StartSim(state);
    if (!sim) return;
    measure::SensorPort port;
    if (!port.OpenNamed(sim->SlavePath())) {
        state.SkipWithError("cannot open owsim");
        return;
    }
    const long before = SimExchanges(*sim);
    for (auto _ : state) {
        std::vector<bus::RomCode> roms;
        if (bus::SearchRoms(roms) != bus::ReadFailure::None ||
            roms.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("the search did not find every sensor");
    }
    state.counters["exchanges/search"] =
        static_cast<double>(SimExchanges(*sim) - before) / static_cast<double>(state.iterations());
    PurgeCOM();
    CloseCOM();
}

// Runs a program to its end; its standard output goes to outPath and comes back.
std::string RunChild(std::vector<std::string> args, const std::string& outPath) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// digitemp keeps its conversion sleep in the configuration file that -i writes (-r 0 on the
// command line means its default), so the file is edited to READ_TIME 0.
bool SetReadTimeToZero(const std::string& rc) {
    std::ifstream in(rc);
    std::string text;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("READ_TIME", 0) == 0) {
            line = "READ_TIME 0";
            found = true;
        }
        text += line + "\n";
    }
    in.close();
    std::ofstream(rc) << text;
    return found;
}

// digitemp_DS9097 -a: every sensor of its configuration file, each converted and read on its
// own; its process start is part of its round.
void DigitempRound(benchmark::State& state) {
    if (access(Digitemp, X_OK) != 0) {
        state.SkipWithError("digitemp_DS9097 is not installed");
        return;
    }
    const auto sim = StartSim(state);
    if (!sim) return;
    test::TempDir dir;
    const std::string rc = dir.File("digitemprc");
    const std::string out = dir.File("out.txt");
    // The search at line timing and no latency: it is not what is timed.
    sim->Command("latency 0");
    RunChild({Digitemp, "-q", "-s", sim->SlavePath(), "-i", "-c", rc}, out);
    sim->Command("latency " + std::to_string(state.range(1)));
    if (!SetReadTimeToZero(rc)) {
        state.SkipWithError("digitemp wrote no configuration file");
        return;
    }
    const long before = SimExchanges(*sim);
    long failed = 0;
    double busMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string printed = RunChild({Digitemp, "-q", "-c", rc, "-a", "-o", "%.4C"}, out);
        busMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::istringstream lines(printed);
        std::int64_t read = 0;
        for (std::string line; std::getline(lines, line);) read += !line.empty();
        if (read != state.range(0)) ++failed;
    }
    const double rounds = static_cast<double>(state.iterations());
    SetCounters(state, busMs / rounds,
                busMs / rounds + ConversionMs * static_cast<double>(state.range(0)), failed,
                SimExchanges(*sim) - before);
}

void Buses(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t latencyMs : {0, 1, 16}) {
        for (const std::int64_t sensors : {1, 4, 8, 16}) bench->Args({sensors, latencyMs});
    }
    bench->ArgNames({"sensors", "latency_ms"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

void SearchedBuses(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t latencyMs : {0, 1, 16}) {
        for (const std::int64_t sensors : {1, 8, 20}) bench->Args({sensors, latencyMs});
    }
    bench->ArgNames({"sensors", "latency_ms"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(OwnRound)->Apply(Buses);
BENCHMARK(OwnSearch)->Apply(SearchedBuses);
BENCHMARK(DigitempRound)->Apply(Buses);

BENCHMARK_MAIN();
