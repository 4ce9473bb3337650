// SPDX-License-Identifier: GPL-3.0-or-later
// One temperature reading on owsim without the conversion wait (reset, Skip ROM + Convert T,
// reset, Skip ROM + Read Scratchpad + nine bytes): the program's own bus code, and the same
// read by digitemp_DS9097 on the same owsim in the same run, on a plain pseudo-terminal and on
// a modelled USB converter (UART line timing plus a latency timer of 0, 1, 4, 16 or 20 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bus/OneWire.h"
#include "bus/SensorSearch.h"
#include "measure/BusReader.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorPort.h"
#include "measure/SensorReading.h"
#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"
#include "uartio/uartio.h"

extern char** environ;

namespace {

using namespace qm52;

constexpr const char* SimTemp = "25.0625";
constexpr measure::Temp ExpectedTemp = 25.0625L;
constexpr const char* Digitemp = "/usr/bin/digitemp_DS9097";
constexpr int PlainPty = -1;  // benchmark argument: no line timing, instant echo
// A reading's line time: two resets at 9600 baud and 168 slots at 115200 (Skip ROM and
// Convert T; Match ROM, the ROM, Read Scratchpad and nine bytes), ten bits each.
constexpr double LineTimeMs = 2 * 10 * 1000.0 / 9600 + 168 * 10 * 1000.0 / 115200;
constexpr int RoundTripsAllowed = 5;
constexpr double TargetMargin = 1.2;

// owsim for one benchmark argument: the latency timer in ms, or PlainPty.
std::vector<std::string> SimArgs(std::int64_t latencyMs) {
    std::vector<std::string> args{"--temp", SimTemp};
    if (latencyMs != PlainPty) {
        args.insert(args.end(), {"--line-timing", "--latency", std::to_string(latencyMs)});
    }
    return args;
}

// owsim for the benchmark's argument; nullptr, with the benchmark skipped, when it does not
// start (an owsim without the converter options).
std::unique_ptr<test::OwSimProcess> StartSim(benchmark::State& state) {
    try {
        return std::make_unique<test::OwSimProcess>(SimArgs(state.range(0)));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

rusage ThreadUsage() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage;
}

double CpuSeconds(const rusage& usage) { return Seconds(usage.ru_utime) + Seconds(usage.ru_stime); }

// The bus time a reading may take on a converter with this latency timer.
double TargetMs(std::int64_t latencyMs) {
    const double latency = latencyMs == PlainPty ? 0.0 : static_cast<double>(latencyMs);
    return TargetMargin * (LineTimeMs + RoundTripsAllowed * latency);
}

long SimCounter(test::OwSimProcess& sim, const char* name) {
    return std::stol(sim.Stats().at(name));
}

// Every byte exchanged with the adapter: reset pulses and bit slots.
long SimExchanges(test::OwSimProcess& sim) {
    return SimCounter(sim, "resets") + SimCounter(sim, "slots");
}

void OwnTransaction(benchmark::State& state) {
    const auto simProcess = StartSim(state);
    if (!simProcess) return;
    test::OwSimProcess& sim = *simProcess;
    measure::SensorPort port;
    if (!port.OpenNamed(sim.SlavePath())) {
        state.SkipWithError("cannot open owsim");
        return;
    }
    // The sampling cycle's pass over a bus of one sensor: the broadcast conversion, then the
    // scratchpad by Match ROM. The first reading of a run reads twice, as after a failure;
    // the loop times the readings in a row that follow it.
    const bus::SearchResult search = bus::FindSensor();
    if (!search.Found) {
        state.SkipWithError("no sensor on owsim");
        return;
    }
    measure::BusReader reader({measure::SensorRom(search.Identity)});
    reader.ReadAll(0);
    const long before = SimExchanges(sim);
    long failed = 0;
    const rusage usageBefore = ThreadUsage();
    for (auto _ : state) {
        const measure::Reading reading = reader.ReadAll(0).front().Result;
        // On a busy machine an echo can miss its budget; the program retries such a
        // reading, so it is counted here rather than ending the run.
        if (!reading.Valid())
            ++failed;
        else if (reading.Value != ExpectedTemp)
            state.SkipWithError("wrong reading");
    }
    const rusage usageAfter = ThreadUsage();
    const double reads = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] =
        benchmark::Counter((CpuSeconds(usageAfter) - CpuSeconds(usageBefore)) * 1e3 / reads);
    // Each time the thread goes to sleep and is woken again: on a virtual machine the
    // dearest part of a reading's processor time.
    state.counters["wakeups/read"] =
        benchmark::Counter(static_cast<double>(usageAfter.ru_nvcsw - usageBefore.ru_nvcsw) / reads);
    state.counters["target_ms"] = benchmark::Counter(TargetMs(state.range(0)));
    state.counters["failed"] = benchmark::Counter(static_cast<double>(failed));
    const long exchanges = SimExchanges(sim) - before;
    state.counters["slots/read"] = benchmark::Counter(static_cast<double>(exchanges) / reads);
    PurgeCOM();
    CloseCOM();
}

struct ChildRun {
    int status = -1;
    double cpuSeconds = 0;  // user + system time of the child
    std::string out;
};

ChildRun RunChild(std::vector<std::string> args, const std::string& outPath) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage{};
        wait4(pid, &run.status, 0, &usage);
        run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outPath);
    std::stringstream text;
    text << in.rdbuf();
    run.out = text.str();
    return run;
}

// digitemp keeps its conversion sleep in the configuration file that -i writes; on the
// command line -r 0 means "the default", so the file is edited to READ_TIME 0 instead.
bool SetReadTimeToZero(const std::string& rc) {
    std::ifstream in(rc);
    std::string line;
    std::string text;
    bool found = false;
    while (std::getline(in, line)) {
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

// digitemp_DS9097 reads the same owsim with no conversion sleep. Its process
// start and configuration file are part of what a reading costs it, so they are timed too;
// its CPU time is reported as the counter cpu_ms (the benchmark's own CPU column is this
// process only).
void DigitempTransaction(benchmark::State& state) {
    if (access(Digitemp, X_OK) != 0) {
        state.SkipWithError("digitemp_DS9097 is not installed");
        return;
    }
    const auto simProcess = StartSim(state);
    if (!simProcess) return;
    test::OwSimProcess& sim = *simProcess;
    test::TempDir dir;
    const std::string rc = dir.File("digitemprc");
    const std::string out = dir.File("out.txt");
    RunChild({Digitemp, "-q", "-s", sim.SlavePath(), "-i", "-c", rc}, out);
    if (!SetReadTimeToZero(rc)) {
        state.SkipWithError("digitemp wrote no configuration file");
        return;
    }
    const long before = SimExchanges(sim);
    double cpuSeconds = 0;
    long failed = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild({Digitemp, "-q", "-c", rc, "-a", "-o", "%.4C"}, out);
        cpuSeconds += run.cpuSeconds;
        // digitemp prints nothing when its reading fails.
        if (run.out.empty())
            ++failed;
        else if (std::strtod(run.out.c_str(), nullptr) != static_cast<double>(ExpectedTemp))
            state.SkipWithError(("digitemp read \"" + run.out + "\"").c_str());
    }
    state.counters["failed"] = benchmark::Counter(static_cast<double>(failed));
    const long exchanges = SimExchanges(sim) - before;
    const double reads = static_cast<double>(state.iterations());
    state.counters["slots/read"] = benchmark::Counter(static_cast<double>(exchanges) / reads);
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3 / reads);
}

}  // namespace

// The plain pseudo-terminal and the modelled converters; both readers run at each, in one run.
void Latencies(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t latencyMs : {std::int64_t{PlainPty}, std::int64_t{0}, std::int64_t{1},
                                         std::int64_t{4}, std::int64_t{16}, std::int64_t{20}})
        bench->Arg(latencyMs);
    bench->ArgName("latency_ms")->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(OwnTransaction)->Apply(Latencies);
BENCHMARK(DigitempTransaction)->Apply(Latencies);

BENCHMARK_MAIN();
