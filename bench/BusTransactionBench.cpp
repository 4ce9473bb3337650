// One temperature transaction on owsim without the conversion wait (reset, Skip ROM,
// Convert T, reset, Skip ROM, Read Scratchpad, nine bytes): the program's own bus code, and
// the same read by digitemp_DS9097 on owsim in the same run, so the two can be compared.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/OneWire.h"
#include "measure/ProgramState.h"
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

long SimCounter(test::OwSimProcess& sim, const char* name) {
    return std::stol(sim.Stats().at(name));
}

// Every byte exchanged with the adapter: reset pulses and bit slots.
long SimExchanges(test::OwSimProcess& sim) {
    return SimCounter(sim, "resets") + SimCounter(sim, "slots");
}

void OwnTransaction(benchmark::State& state) {
    test::OwSimProcess sim({"--temp", SimTemp});
    if (!bus::OpenSensorPortNamed(sim.SlavePath())) {
        state.SkipWithError("cannot open owsim");
        return;
    }
    measure::SensorType = measure::SensorDS18B20;
    const long before = SimExchanges(sim);
    long failed = 0;
    for (auto _ : state) {
        const measure::Temp t = measure::ReadSensorTemperature(0);
        // On a busy machine an echo can miss its 50 ms budget; the program retries such a
        // reading, so it is counted here rather than ending the run.
        if (t == measure::InvalidTemp)
            ++failed;
        else if (t != ExpectedTemp)
            state.SkipWithError("wrong reading");
    }
    state.counters["failed"] = benchmark::Counter(static_cast<double>(failed));
    const long exchanges = SimExchanges(sim) - before;
    state.counters["slots"] =
        benchmark::Counter(static_cast<double>(exchanges), benchmark::Counter::kIsRate);
    state.counters["slots/read"] = benchmark::Counter(static_cast<double>(exchanges) /
                                                      static_cast<double>(state.iterations()));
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
    test::OwSimProcess sim({"--temp", SimTemp});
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
    state.counters["slots"] =
        benchmark::Counter(static_cast<double>(exchanges), benchmark::Counter::kIsRate);
    state.counters["slots/read"] = benchmark::Counter(static_cast<double>(exchanges) / reads);
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3 / reads);
}

}  // namespace

BENCHMARK(OwnTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DigitempTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
