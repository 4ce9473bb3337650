// SPDX-License-Identifier: GPL-3.0-or-later
// owsim checked by a peer nobody here wrote: digitemp's passive-adapter reader finds the
// simulated sensor and reads the temperature that was set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

const std::string kDigitemp = "digitemp_DS9097";
constexpr auto kRunTimeout = 60s;
// digitemp waits this long for a conversion; owsim converts at once unless its sensor is
// timed, when the 12-bit conversion takes 750 ms.
const std::string kReadDelayMs = "10";
const std::string kTimedReadDelayMs = "800";

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Runs digitemp with `args` and returns what it printed; it exits 0 whatever happened, so
// the output is all there is to judge.
std::string RunDigitemp(const std::string& program, const TempDir& dir,
                        std::vector<std::string> args) {
    const std::string outputFile = dir.File("digitemp.out");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) ADD_FAILURE() << "cannot start " << program;
    if (spawned != 0) return "";

    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << program << " hung";
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    std::ifstream output(outputFile);
    return std::string(std::istreambuf_iterator<char>(output), {});
}

struct CrossCheckCase {
    const char* type;
    const char* temp;
    const char* printed;  // "%.4C"
    const char* romLine;  // as digitemp writes it into its configuration file
    // Control commands for the readings after the search (which stays on the instant line,
    // where it is quick): the hardware around the sensor as it is.
    std::vector<std::string> hardware;
};

const std::vector<std::string> kConverter16Ms = {"timing line on", "latency 16"};

TEST(DigitempCrossCheck, DigitempFindsTheSensorAndReadsTheTemperatureSet) {
    const std::string program = FindProgram(kDigitemp);
    if (program.empty()) GTEST_SKIP() << kDigitemp << " is not installed (Debian package digitemp)";
    const CrossCheckCase cases[] = {
        {"ds18b20", "25.0625", "25.0625", "ROM 0 0x28 0xA2 0x3B 0x4C 0x01 0x08 0x00 0xF7", {}},
        {"ds18b20", "-10.125", "-10.1250", "ROM 0 0x28 0xA2 0x3B 0x4C 0x01 0x08 0x00 0xF7", {}},
        {"ds18s20", "25.0625", "25.0625", "ROM 0 0x10 0xA2 0x3B 0x4C 0x01 0x08 0x00 0x12", {}},
        {"ds18s20", "-0.5", "-0.5000", "ROM 0 0x10 0xA2 0x3B 0x4C 0x01 0x08 0x00 0x12", {}},
        {"ds18b20", "-10.125", "-10.1250", "ROM 0 0x28 0xA2 0x3B 0x4C 0x01 0x08 0x00 0xF7",
         kConverter16Ms},
        {"ds18s20",
         "-0.5",
         "-0.5000",
         "ROM 0 0x10 0xA2 0x3B 0x4C 0x01 0x08 0x00 0x12",
         {"timing line on", "latency 16", "timing sensor on"}},
    };
    for (const auto& c : cases) {
        std::string hardware;
        for (const std::string& command : c.hardware) hardware += ", " + command;
        SCOPED_TRACE(std::string(c.type) + " " + c.temp + hardware);
        TempDir dir;
        const std::string rcFile = dir.File("digitemp.rc");
        OwSimProcess sim({"--type", c.type, "--temp", c.temp});

        RunDigitemp(program, dir, {"-q", "-s", sim.SlavePath(), "-i", "-c", rcFile});
        std::ifstream rc(rcFile);
        const std::string config(std::istreambuf_iterator<char>(rc), {});
        EXPECT_NE(config.find(c.romLine), std::string::npos) << config;

        bool timedSensor = false;
        for (const std::string& command : c.hardware) {
            sim.Command(command);
            timedSensor = timedSensor || command == "timing sensor on";
        }
        const std::string delay = timedSensor ? kTimedReadDelayMs : kReadDelayMs;
        const std::string reading =
            RunDigitemp(program, dir, {"-q", "-c", rcFile, "-a", "-r", delay, "-o", "%.4C"});
        EXPECT_EQ(reading, std::string(c.printed) + "\n");
        auto stats = sim.Stats();
        EXPECT_NE(stats["searches"], "0") << "digitemp -s searches the bus";
        EXPECT_NE(stats["convert"], "0");

        // A scratchpad whose CRC is wrong must not give digitemp a temperature (checked on
        // the instant line, where digitemp's three tries are quick).
        if (!c.hardware.empty()) continue;
        sim.Command("fault crc 1");
        const std::string rejected =
            RunDigitemp(program, dir, {"-q", "-c", rcFile, "-a", "-r", delay, "-o", "%.4C"});
        EXPECT_EQ(rejected.find(c.printed), std::string::npos) << rejected;
    }
}

// A bus of several: digitemp's search writes every ROM into its configuration file and -a
// reads every sensor, each its own temperature, on the instant line and behind a 16 ms
// converter with the timed sensors.
TEST(DigitempCrossCheck, DigitempFindsAndReadsEverySensorOfABus) {
    const std::string program = FindProgram(kDigitemp);
    if (program.empty()) GTEST_SKIP() << kDigitemp << " is not installed (Debian package digitemp)";
    struct BusSensor {
        const char* spec;
        const char* romLine;  // without the sensor's number
        const char* printed;
    };
    const BusSensor sensors[] = {
        {"ds18b20,rom=28A23B4C010800,temp=25.0625", "0x28 0xA2 0x3B 0x4C 0x01 0x08 0x00 0xF7",
         "25.0625"},
        {"ds18b20,rom=28A23B4C010801,temp=-10.125", "0x28 0xA2 0x3B 0x4C 0x01 0x08 0x01",
         "-10.1250"},
        {"ds18s20,rom=10A23B4C010800,temp=-0.5", "0x10 0xA2 0x3B 0x4C 0x01 0x08 0x00 0x12",
         "-0.5000"},
        {"ds1820,rom=10013B4C010700,temp=71.5", "0x10 0x01 0x3B 0x4C 0x01 0x07 0x00", "71.5000"},
    };
    std::vector<std::string> args;
    for (const auto& sensor : sensors) args.insert(args.end(), {"--sensor", sensor.spec});
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "16 ms converter, timed sensors" : "instant line");
        TempDir dir;
        const std::string rcFile = dir.File("digitemp.rc");
        OwSimProcess sim(args);
        RunDigitemp(program, dir, {"-q", "-s", sim.SlavePath(), "-i", "-c", rcFile});
        std::ifstream rc(rcFile);
        const std::string config(std::istreambuf_iterator<char>(rc), {});
        EXPECT_NE(config.find("SENSORS 4"), std::string::npos) << config;
        for (const auto& sensor : sensors) {
            EXPECT_NE(config.find(sensor.romLine), std::string::npos) << config;
        }

        if (timed) {
            for (const char* command : {"timing line on", "latency 16", "timing sensor on"})
                sim.Command(command);
        }
        const std::string reading =
            RunDigitemp(program, dir,
                        {"-q", "-c", rcFile, "-a", "-r", timed ? kTimedReadDelayMs : kReadDelayMs,
                         "-o", "%.4C"});
        std::multiset<std::string> printed;
        std::istringstream lines(reading);
        for (std::string line; std::getline(lines, line);) printed.insert(line);
        std::multiset<std::string> expected;
        for (const auto& sensor : sensors) expected.insert(sensor.printed);
        EXPECT_EQ(printed, expected) << reading;
    }
}

}  // namespace
}  // namespace qm52::test
