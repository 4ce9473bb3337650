// SPDX-License-Identifier: GPL-3.0-or-later
// qm52d end to end on owsim, started as systemd would start it but without systemd: no
// display, its own settings and data folders, a notification socket of the test's own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryStore.h"
#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace qm52::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: a sanitizer build on a loaded machine; a hang still ends the test.
constexpr auto Patience = 60s;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds patience = Patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A port nobody listens on now.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// GET /metrics; empty when nothing answers.
std::string Metrics(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /metrics HTTP/1.0\r\nHost: localhost\r\n\r\n";
        if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = read(s, buffer, sizeof buffer)) > 0) answer.append(buffer, n);
        }
    }
    close(s);
    return answer;
}

// The datagrams sd_notify sends, received as systemd would.
class NotifySocket {
  public:
    explicit NotifySocket(const std::string& path) : m_path(path) {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind " + path);
    }
    ~NotifySocket() { close(m_fd); }
    const std::string& Path() const { return m_path; }

    // Every message until one contains wanted, or the patience is out.
    bool WaitForMessage(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) continue;
            m_messages.emplace_back(buffer, n);
            if (m_messages.back().find(wanted) != std::string::npos) return true;
        }
        return false;
    }
    const std::vector<std::string>& Messages() const { return m_messages; }

  private:
    std::string m_path;
    int m_fd = -1;
    std::vector<std::string> m_messages;
};

// One qm52d, started with a folder of its own and ended by the destructor.
class ServiceProcess {
  public:
    ServiceProcess(const TempDir& dir, std::vector<std::string> args,
                   const std::string& notifySocket = "", const std::string& errName = "err.txt")
        : m_errPath(dir.File(errName)) {
        const std::string program = BuildFile("qm52d");
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // No display, no session: only what a system service has, and the sanitizers' options.
        std::vector<std::string> variables = {"PATH=/usr/bin:/bin", "HOME=" + dir.Path(),
                                              "XDG_CONFIG_HOME=" + dir.File("xdg-config"),
                                              "XDG_DATA_HOME=" + dir.File("xdg-data")};
        if (!notifySocket.empty()) variables.push_back("NOTIFY_SOCKET=" + notifySocket);
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string variable = *v;
            if (variable.find("SAN_OPTIONS=") != std::string::npos) variables.push_back(variable);
        }
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start qm52d");
    }
    ~ServiceProcess() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }
    std::string Err() const { return ReadAll(m_errPath); }
    bool ErrHas(const std::string& text) {
        return WaitFor([&] { return Err().find(text) != std::string::npos; });
    }

    // The exit code once it has ended by itself or after signal; -1 when it had to be killed.
    int Wait() {
        const bool ended = WaitFor([this] { return waitpid(m_pid, &m_status, WNOHANG) == m_pid; });
        if (!ended) return -1;
        m_ended = true;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    int End(int signal) {
        kill(m_pid, signal);
        return Wait();
    }

  private:
    std::string m_errPath;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
};

class Service : public testing::Test {
  protected:
    Service() {
        fs::create_directory(m_dir.File("conf"));
        fs::create_directory(m_dir.File("data"));
        LinkPorts(m_dir.File("conf"), "/nonexistent/qm52-port");
    }

    // QM.ini with the export of every cycle and the Prometheus endpoint on metricsPort.
    void WriteSettings(int metricsPort) {
        std::ofstream(m_dir.File("conf/QM.ini"))
            << "[GENERAL]\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n"
            << "[PROMETHEUS]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=" << metricsPort << "\r\n";
    }
    // ports/com1 leads to line, a link the test can turn to another owsim.
    void PointLineAt(const std::string& target) {
        const std::string next = m_dir.File("line.next");
        fs::remove(next);
        fs::create_symlink(target, next);
        fs::rename(next, m_dir.File("line"));
    }
    std::vector<std::string> Args() const {
        return {"--config", m_dir.File("conf/QM.ini"), "--data", m_dir.File("data")};
    }
    std::string Exported() const { return ReadAll(m_dir.File("data/DATA/tempC.txt")); }

    TempDir m_dir;
};

// Measures, exports and feeds without a display; ready after the first reading, a watchdog
// ping per cycle; SIGTERM ends it with the port given back and the endpoint closed.
TEST_F(Service, MeasuresExportsAndFeedsThenEndsOnSigterm) {
    OwSimProcess sim({"--temp", "21.5"});
    LinkPorts(m_dir.File("conf"), sim.SlavePath(), 1);
    const int metricsPort = FreePort();
    WriteSettings(metricsPort);
    NotifySocket notify(m_dir.File("notify"));
    ServiceProcess service(m_dir, Args(), notify.Path());

    ASSERT_TRUE(notify.WaitForMessage("READY=1")) << service.Err();
    EXPECT_NE(notify.Messages().back().find("STATUS=t = 21.5 °C"), std::string::npos)
        << notify.Messages().back();
    EXPECT_NE(service.Err().find("first reading: 21.5 °C"), std::string::npos) << service.Err();
    EXPECT_NE(service.Err().find("sensor found on COM1 (" + sim.SlavePath() + "): DS18B20"),
              std::string::npos)
        << service.Err();
    EXPECT_TRUE(WaitFor([this] { return Exported() == "+21.5'C\r\n"; })) << Exported();
    EXPECT_EQ(ReadAll(m_dir.File("data/DATA/tempF.txt")), "+70.7'F\r\n");

    std::string metrics;
    EXPECT_TRUE(WaitFor([&] {
        metrics = Metrics(metricsPort);
        return metrics.find("qm52_temperature_celsius{") != std::string::npos;
    })) << metrics;
    EXPECT_NE(metrics.find("\"} 21.5\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("\nqm52_up 1\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("\nqm52_measuring 1\n"), std::string::npos) << metrics;

    // Each cycle pings; the temperature follows the sensor.
    sim.Command("temp 22.25");
    ASSERT_TRUE(notify.WaitForMessage("STATUS=t = 22.3 °C")) << service.Err();
    EXPECT_NE(notify.Messages().back().find("WATCHDOG=1"), std::string::npos);
    EXPECT_TRUE(WaitFor([this] { return Exported() == "+22.3'C\r\n"; })) << Exported();

    EXPECT_EQ(service.End(SIGTERM), 0) << service.Err();
    EXPECT_NE(service.Err().find("ending on SIGTERM"), std::string::npos) << service.Err();
    EXPECT_NE(service.Err().find("qm52d: stopped\n"), std::string::npos) << service.Err();
    EXPECT_TRUE(notify.WaitForMessage("STOPPING=1"));
    EXPECT_EQ(Metrics(metricsPort), "");  // the endpoint is gone
    // The files hold a whole last line, and the port is free for the window again.
    EXPECT_EQ(Exported(), "+22.3'C\r\n");
    const int line = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(line, 0);
    if (line >= 0) {
        EXPECT_EQ(flock(line, LOCK_EX | LOCK_NB), 0);
        close(line);
    }
    // Every reading is in the history beside DATA/, the last one included.
    history::HistoryStore stored(history::HistoryPath(m_dir.File("data/")),
                                 history::Connection::Mode::ReadOnly);
    const auto readings = stored.Readings(0, std::numeric_limits<std::int64_t>::max());
    ASSERT_EQ(readings.size(), 1u);
    const auto& values = readings.begin()->second;
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.front().Value, 21.5);
    EXPECT_EQ(values.back().Value, 22.25);
}

TEST_F(Service, SigintEndsItToo) {
    OwSimProcess sim({"--temp", "5"});
    LinkPorts(m_dir.File("conf"), sim.SlavePath(), 1);
    WriteSettings(FreePort());
    ServiceProcess service(m_dir, Args());
    ASSERT_TRUE(service.ErrHas("first reading: 5.0 °C")) << service.Err();
    EXPECT_EQ(service.End(SIGINT), 0) << service.Err();
    EXPECT_NE(service.Err().find("ending on SIGINT"), std::string::npos) << service.Err();
}

// The converter unplugged and plugged in again: the line is lost, reopened by its link and
// read again, with one line each in the log.
TEST_F(Service, APortThatVanishesAndReturnsIsReopened) {
    auto first = std::make_unique<OwSimProcess>(std::vector<std::string>{"--temp", "18"});
    PointLineAt(first->SlavePath());
    LinkPorts(m_dir.File("conf"), m_dir.File("line"), 1);
    WriteSettings(FreePort());
    ServiceProcess service(m_dir, Args());
    ASSERT_TRUE(service.ErrHas("first reading: 18.0 °C")) << service.Err();

    first.reset();  // the master end closes: the line hangs up
    ASSERT_TRUE(service.ErrHas("lost; reopening it every cycle")) << service.Err();
    ASSERT_TRUE(service.ErrHas("sensor error")) << service.Err();
    OwSimProcess second({"--temp", "30.5"});
    PointLineAt(second.SlavePath());
    ASSERT_TRUE(service.ErrHas("reopened")) << service.Err();
    ASSERT_TRUE(service.ErrHas("sensor reading again: 30.5 °C")) << service.Err();
    EXPECT_TRUE(WaitFor([this] { return Exported() == "+30.5'C\r\n"; })) << Exported();
    EXPECT_EQ(service.End(SIGTERM), 0) << service.Err();
}

// One owner of the port: a second start on the same line names the first and how to stop it.
TEST_F(Service, ASecondStartOnTheSamePortNamesTheHolder) {
    OwSimProcess sim({"--temp", "20"});
    LinkPorts(m_dir.File("conf"), sim.SlavePath(), 1);
    WriteSettings(FreePort());
    ServiceProcess first(m_dir, Args());
    ASSERT_TRUE(first.ErrHas("first reading")) << first.Err();

    // Another settings folder naming the same line by its device path.
    fs::create_directory(m_dir.File("other"));
    LinkPorts(m_dir.File("other"), sim.SlavePath(), 1);
    std::ofstream(m_dir.File("other/QM.ini")) << "[GENERAL]\r\nPORT=1\r\n[DATA]\r\nSave=0\r\n";
    ServiceProcess second(m_dir, {"--config", m_dir.File("other/QM.ini")}, "", "err2.txt");
    EXPECT_EQ(second.Wait(), 69) << second.Err();
    EXPECT_NE(second.Err().find("The device is in use by another program. QM52's service qm52d "
                                "(process " +
                                std::to_string(first.Pid()) +
                                ") holds it: stop it with \"sudo systemctl stop qm52\""),
              std::string::npos)
        << second.Err();
    EXPECT_EQ(first.End(SIGTERM), 0) << first.Err();
}

// What ends the start, each with its exit code and one line that says why.
TEST_F(Service, StartFailuresEndWithTheirExitCodeAndReason) {
    WriteSettings(FreePort());
    {
        ServiceProcess service(m_dir, Args());  // ports/com1 leads nowhere
        EXPECT_EQ(service.Wait(), 69) << service.Err();
        EXPECT_NE(service.Err().find("Port /nonexistent/qm52-port not accessible! The device does "
                                     "not exist"),
                  std::string::npos)
            << service.Err();
    }
    {
        OwSimProcess sim({"--fault", "empty"});
        LinkPorts(m_dir.File("conf"), sim.SlavePath(), 1);
        ServiceProcess service(m_dir, Args());
        EXPECT_EQ(service.Wait(), 68) << service.Err();
        EXPECT_NE(service.Err().find("no sensor on COM1"), std::string::npos) << service.Err();
    }
    {
        OwSimProcess sim({"--temp", "20"});
        LinkPorts(m_dir.File("conf"), sim.SlavePath(), 1);
        std::ofstream(m_dir.File("data/DATA")) << "a file where the folder belongs";
        ServiceProcess service(m_dir, Args());
        EXPECT_EQ(service.Wait(), 73) << service.Err();
        EXPECT_NE(service.Err().find("export files: Can not create folder"), std::string::npos)
            << service.Err();
    }
    {
        // A settings file that is there but cannot be read: never measure with the defaults.
        ServiceProcess service(m_dir,
                               {"--config", m_dir.File("data"), "--data", m_dir.File("data")});
        EXPECT_EQ(service.Wait(), 78) << service.Err();
        EXPECT_NE(service.Err().find("settings file " + m_dir.File("data") + " cannot be read"),
                  std::string::npos)
            << service.Err();
    }
    {
        ServiceProcess service(m_dir, {"--conf", "x"});
        EXPECT_EQ(service.Wait(), 64) << service.Err();
        EXPECT_NE(service.Err().find("unknown argument --conf"), std::string::npos);
    }
}

// Without a settings file the window's defaults hold (COM1), which the log says.
TEST_F(Service, AMissingSettingsFileGivesTheDefaults) {
    OwSimProcess sim({"--temp", "-4"});
    LinkPorts(m_dir.File("conf"), sim.SlavePath(), 1);
    ServiceProcess service(m_dir, Args());
    ASSERT_TRUE(service.ErrHas("first reading: -4.0 °C")) << service.Err();
    EXPECT_NE(service.Err().find("not read (No such file or directory): the defaults hold"),
              std::string::npos)
        << service.Err();
    EXPECT_EQ(service.End(SIGTERM), 0);
}

// The link proves that no widget or GUI library comes with it: it starts where there is no
// display and no X library.
TEST(ServiceProgram, LinksNoWidgetGuiOrXLibrary) {
    FILE* pipe = popen(("ldd " + BuildFile("qm52d")).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) libraries += buffer;
    ASSERT_EQ(pclose(pipe), 0) << libraries;
    EXPECT_NE(libraries.find("libQt6Core"), std::string::npos) << libraries;
    for (const char* unwanted : {"libQt6Widgets", "libQt6Gui", "libX11", "libxcb", "libGL"})
        EXPECT_EQ(libraries.find(unwanted), std::string::npos) << unwanted << " in\n" << libraries;
}

}  // namespace
}  // namespace qm52::test
