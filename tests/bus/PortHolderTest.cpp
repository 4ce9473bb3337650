// SPDX-License-Identifier: GPL-3.0-or-later
// Who holds a serial line: the record's text, the advice, and which records count, on owsim's
// line as the device.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bus/PortHolder.h"
#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace qm52::bus {
namespace {

namespace fs = std::filesystem;

TEST(PortHolder, TextAndBack) {
    const PortHolder holder{4321, "qm52d"};
    EXPECT_EQ(PortHolderText(holder), "4321 qm52d\n");
    EXPECT_EQ(ParsePortHolder(PortHolderText(holder)), holder);
    for (const char* text : {"", "qm52d", "0 qm52d\n", "-5 QM52\n", "12\n"})
        EXPECT_FALSE(ParsePortHolder(text)) << text;
}

TEST(PortHolder, AdviceNamesTheHolderAndHowToStopIt) {
    EXPECT_EQ(PortHolderAdvice({12, "qm52d"}),
              "QM52's service qm52d (process 12) holds it: stop it with \"sudo systemctl stop "
              "qm52\" (the system service) or \"systemctl --user stop qm52\" (yours).");
    EXPECT_EQ(PortHolderAdvice({13, "QM52"}),
              "The QM52 window (process 13) holds it: close that window.");
    EXPECT_EQ(PortHolderAdvice({14, "minicom"}), "minicom (process 14) holds it.");
}

// A child that lives until the test ends it, to stand for another program.
class Sleeper {
  public:
    Sleeper() {
        char sleep[] = "sleep";
        char seconds[] = "60";
        char* argv[] = {sleep, seconds, nullptr};
        posix_spawnp(&m_pid, "sleep", nullptr, nullptr, argv, environ);
        // Until the exec, the child still bears the test's name.
        const std::string comm = "/proc/" + std::to_string(m_pid) + "/comm";
        for (int i = 0; i < 500; ++i) {
            std::string name;
            std::getline(std::ifstream(comm) >> std::ws, name);
            if (name == "sleep") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Sleeper() { End(); }
    void End() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    long Pid() const { return m_pid; }

  private:
    pid_t m_pid = -1;
};

// The record of a line is found under any name of it, but only while the process that wrote
// it runs under the name it wrote.
TEST(PortHolder, ALiveHolderIsFoundUnderAnyNameOfTheLine) {
    test::OwSimProcess sim;
    test::TempDir dir;
    const std::string folder = dir.Path() + "/";
    const std::string link = dir.File("by-id-link");
    fs::create_symlink(sim.SlavePath(), link);

    // This process's own record is never "another holder".
    RecordPortHolder(sim.SlavePath(), folder);
    std::vector<fs::path> records;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("qm52-port.", 0) == 0)
            records.push_back(entry.path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(FindPortHolder(link, folder));

    Sleeper other;
    struct Case {
        std::string text;
        bool found;
    };
    const std::vector<Case> cases = {
        {std::to_string(other.Pid()) + " sleep\n", true},
        {std::to_string(other.Pid()) + " qm52d\n", false},  // the pid now runs another program
        {"garbage", false},
    };
    for (const Case& c : cases) {
        std::ofstream(records[0]) << c.text;
        const auto holder = FindPortHolder(link, folder);
        EXPECT_EQ(holder.has_value(), c.found) << c.text;
        if (holder) {
            EXPECT_EQ(*holder, (PortHolder{other.Pid(), "sleep"}));
        }
    }
    std::ofstream(records[0]) << other.Pid() << " sleep\n";
    other.End();
    EXPECT_FALSE(FindPortHolder(link, folder)) << "a record of a process that has ended";

    // Forgetting leaves another process's record alone, and removes this one's own.
    ForgetPortHolder();
    EXPECT_TRUE(fs::exists(records[0]));
    RecordPortHolder(link, folder);
    ForgetPortHolder();
    EXPECT_FALSE(fs::exists(records[0]));
}

}  // namespace
}  // namespace qm52::bus
