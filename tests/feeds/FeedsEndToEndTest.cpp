// SPDX-License-Identifier: GPL-3.0-or-later
// The real QM52 measuring owsim with its feeds on: a Prometheus server scrapes it and gets
// the temperature set in owsim; a mosquitto broker gets the retained temperature, the
// discovery message, and the last will when the program is killed; the broker stopped and
// started while measuring costs no sampling cycle; the endpoint listens on loopback only.
// Neither feed keeps a value after a sensor error, a Stop or in the demonstration; an
// unusable broker host connects nowhere; a flood of idle clients does not stop the export.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/E2eSupport.h"
#include "tests/feeds/FeedServers.h"
#include "tests/support/OwSimProcess.h"

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

const std::string MainTitles = "^(QM 2\\.0F|t = .*|Sensor rerror!)$";

std::string Settings(const std::string& feeds) {
    return "[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=0\r\n" + feeds;
}

std::string PrometheusSection(std::uint16_t port) {
    return "[PROMETHEUS]\r\nEnabled=1\r\nPort=" + std::to_string(port) + "\r\n";
}

std::string MqttSection(std::uint16_t port) {
    return "[MQTT]\r\nEnabled=1\r\nHost=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n";
}

// The value of a metric without labels in the program's own /metrics.
std::optional<double> Metric(std::uint16_t port, const std::string& name) {
    const HttpAnswer answer = HttpRequest("127.0.0.1", port, "GET", "/metrics");
    const std::regex line("\n" + name + " ([0-9.e+-]+)\n");
    std::smatch match;
    if (answer.Status != 200 || !std::regex_search(answer.Body, match, line)) return std::nullopt;
    return std::stod(match[1]);
}

// The local addresses of the TCP sockets pid listens on, as /proc/net/tcp writes them.
std::vector<std::string> ListeningAddresses(pid_t pid) {
    std::set<std::string> inodes;
    const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fdFolder)) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> addresses;
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        std::ifstream file("/proc/" + std::to_string(pid) + table);
        std::string row;
        std::getline(file, row);  // the heading
        while (std::getline(file, row)) {
            std::istringstream fields(row);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (state == "0A" && inodes.count(inode)) addresses.push_back(local);  // 0A: LISTEN
        }
    }
    return addresses;
}

std::string HexPort(std::uint16_t port) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", port);
    return text;
}

class FeedsEndToEndTest : public testing::Test {
  protected:
    XServer m_x;
    ProgramFolder m_folder;
    TempDir m_servers;
    OwSimProcess m_sensor{{"--type", "ds18b20", "--temp", "23.5"}};

    void SetUp() override { LinkPorts(m_folder.Path(), m_sensor.SlavePath()); }
};

TEST_F(FeedsEndToEndTest, PrometheusScrapesTheTemperatureFromLoopbackOnly) {
    const std::uint16_t port = FreePort();
    m_folder.WriteFile("QM.ini", Settings(PrometheusSection(port)));
    RunningProgram program(m_folder, m_x.Display());
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), MainTitles, Patience(20s)));
    ASSERT_TRUE(WaitFor([&] { return Accepts(port); }, Patience(10s)));

    EXPECT_EQ(ListeningAddresses(program.Pid()),
              std::vector<std::string>{"0100007F:" + HexPort(port)})
        << "127.0.0.1 only";

    PrometheusServer prometheus(m_servers.Path(), port);
    std::optional<std::string> value;
    EXPECT_TRUE(
        WaitFor([&] { return (value = prometheus.Query("qm52_temperature_celsius")) == "23.5"; },
                Patience(30s)))
        << value.value_or("no sample");
    EXPECT_EQ(prometheus.Query("qm52_measuring"), "1");
    EXPECT_EQ(prometheus.Query("count(qm52_temperature_celsius{sensor=\"DS18B20\"})"), "1");

    m_sensor.Command("temp -10.125");
    EXPECT_TRUE(
        WaitFor([&] { return (value = prometheus.Query("qm52_temperature_celsius")) == "-10.125"; },
                Patience(30s)))
        << value.value_or("no sample");
}

TEST_F(FeedsEndToEndTest, TheEndpointIsOffWithoutItsSetting) {
    m_folder.WriteFile("QM.ini", Settings(""));
    RunningProgram program(m_folder, m_x.Display());
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), MainTitles, Patience(20s)));
    EXPECT_TRUE(ListeningAddresses(program.Pid()).empty());
}

TEST_F(FeedsEndToEndTest, MqttKeepsPublishingAcrossABrokerRestartAndLeavesItsWill) {
    const std::uint16_t metricsPort = FreePort();
    Broker broker(m_servers.Path(), FreePort());
    MqttRecorder recorder(broker.Port());
    m_folder.WriteFile("QM.ini",
                       Settings(PrometheusSection(metricsPort) + MqttSection(broker.Port())));
    RunningProgram program(m_folder, m_x.Display());
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), MainTitles, Patience(20s)));

    const auto temperature = recorder.WaitFor("/temperature", "23.5", Patience(20s));
    ASSERT_TRUE(temperature);
    const std::string base = temperature->Topic.substr(0, temperature->Topic.rfind('/'));
    // Only a subscriber that comes later gets the retain flag.
    const auto retained = MqttRecorder(broker.Port()).WaitFor(base + "/temperature", "23.5", 5s);
    EXPECT_TRUE(retained && retained->Retained);
    EXPECT_EQ(base.rfind("qm52/", 0), 0u) << base;
    const std::string serial = base.substr(5);
    EXPECT_TRUE(recorder.WaitFor(base + "/availability", "online", 5s));
    EXPECT_TRUE(recorder.WaitFor(base + "/error", "OFF", 5s));
    const auto discovery =
        recorder.WaitFor("homeassistant/sensor/qm52_" + serial + "/temperature/config", "", 5s);
    ASSERT_TRUE(discovery);
    EXPECT_NE(discovery->Payload.find("\"state_topic\":\"" + base + "/temperature\""),
              std::string::npos);

    // The broker goes away for a while and comes back: every sampling cycle still runs.
    const auto readingsBefore = Metric(metricsPort, "qm52_readings_total");
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(readingsBefore);
    broker.Stop();
    m_sensor.Command("temp 24.5");
    std::this_thread::sleep_for(3s);
    broker.Start();
    MqttRecorder again(broker.Port());
    EXPECT_TRUE(again.WaitFor(base + "/temperature", "24.5", Patience(20s)));
    const auto readingsAfter = Metric(metricsPort, "qm52_readings_total");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ASSERT_TRUE(readingsAfter);
    EXPECT_GE(*readingsAfter - *readingsBefore, std::floor(seconds) - 1)
        << "one reading a second while the broker was away, over " << seconds << " s";

    again.Clear();
    program.Signal(SIGKILL);
    EXPECT_TRUE(again.WaitFor(base + "/availability", "offline", Patience(20s)))
        << "the broker publishes the last will";
}

// Whether /metrics carries a temperature sample now.
bool ServesTemperature(std::uint16_t port) {
    return HttpRequest("127.0.0.1", port, "GET", "/metrics")
               .Body.find("\nqm52_temperature_celsius{") != std::string::npos;
}

TEST_F(FeedsEndToEndTest, NoStaleValueAfterASensorErrorOrAStop) {
    const std::uint16_t metricsPort = FreePort();
    Broker broker(m_servers.Path(), FreePort());
    MqttRecorder recorder(broker.Port());
    m_folder.WriteFile("QM.ini",
                       Settings(PrometheusSection(metricsPort) + MqttSection(broker.Port())));
    RunningProgram program(m_folder, m_x.Display());
    const auto window = WaitForWindow(m_x.Display(), program.Pid(), MainTitles, Patience(20s));
    ASSERT_TRUE(window);
    PrometheusServer prometheus(m_servers.Path(), metricsPort);
    ASSERT_TRUE(WaitFor([&] { return prometheus.Query("qm52_temperature_celsius") == "23.5"; },
                        Patience(30s)));
    const auto online = recorder.WaitFor("/availability", "online", Patience(10s));
    ASSERT_TRUE(online);
    const std::string base = online->Topic.substr(0, online->Topic.rfind('/'));

    // Every scratchpad fails its CRC: after the silent retries, a sensor error.
    recorder.Clear();
    m_sensor.Command("fault crc 1");
    EXPECT_TRUE(
        WaitFor([&] { return Metric(metricsPort, "qm52_sensor_error") == 1.0; }, Patience(20s)));
    EXPECT_FALSE(ServesTemperature(metricsPort));
    EXPECT_TRUE(
        WaitFor([&] { return !prometheus.Query("qm52_temperature_celsius"); }, Patience(20s)))
        << "the series ends in Prometheus";
    EXPECT_TRUE(recorder.WaitFor(base + "/availability", "offline", Patience(10s)));
    EXPECT_TRUE(recorder.WaitFor(base + "/error", "ON", Patience(10s)));

    recorder.Clear();
    m_sensor.Command("fault none");
    EXPECT_TRUE(WaitFor([&] { return prometheus.Query("qm52_temperature_celsius") == "23.5"; },
                        Patience(30s)));
    EXPECT_TRUE(recorder.WaitFor(base + "/availability", "online", Patience(10s)));

    // Stop (F9): the history still holds 23.5, the feeds do not.
    recorder.Clear();
    EXPECT_TRUE(WaitFor(
        [&] {
            Xdotool(m_x.Display(), {"windowfocus", "--sync", *window});
            Xdotool(m_x.Display(), {"key", "F9"});
            return WaitFor([&] { return Metric(metricsPort, "qm52_measuring") == 0.0; }, 2s);
        },
        Patience(20s)));
    EXPECT_FALSE(ServesTemperature(metricsPort));
    EXPECT_TRUE(Metric(metricsPort, "qm52_last_reading_timestamp_seconds").has_value());
    EXPECT_TRUE(
        WaitFor([&] { return !prometheus.Query("qm52_temperature_celsius"); }, Patience(20s)));
    EXPECT_TRUE(recorder.WaitFor(base + "/availability", "offline", Patience(10s)));
    // A subscriber that comes now learns that the retained value is not current.
    EXPECT_TRUE(MqttRecorder(broker.Port()).WaitFor(base + "/availability", "offline", 10s));
}

TEST_F(FeedsEndToEndTest, TheDemonstrationFeedsNoTemperature) {
    const std::uint16_t metricsPort = FreePort();
    Broker broker(m_servers.Path(), FreePort());
    MqttRecorder recorder(broker.Port());
    m_sensor.Command("fault empty");
    m_folder.WriteFile("QM.ini",
                       Settings(PrometheusSection(metricsPort) + MqttSection(broker.Port())));
    RunningProgram program(m_folder, m_x.Display());
    // Yes to the demonstration, given until the question has gone.
    const std::string question = "^Question$";
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), question, Patience(30s)));
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto boxes = FindWindows(m_x.Display(), program.Pid(), question);
            if (boxes.empty()) return true;
            Xdotool(m_x.Display(), {"windowfocus", "--sync", boxes.front()});
            Xdotool(m_x.Display(), {"key", "Return"});
            return false;
        },
        Patience(20s)));
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), "^t = ", Patience(20s)));
    EXPECT_TRUE(WaitFor([&] { return Metric(metricsPort, "qm52_measuring") == 1.0; }, 10s));
    PrometheusServer prometheus(m_servers.Path(), metricsPort);
    EXPECT_TRUE(WaitFor([&] { return prometheus.Query("qm52_measuring") == "1"; }, Patience(30s)));
    EXPECT_FALSE(prometheus.Query("qm52_temperature_celsius"));
    EXPECT_FALSE(ServesTemperature(metricsPort));
    for (const ReceivedMessage& m : recorder.Messages())
        EXPECT_NE(m.Topic.rfind("qm52/", 0), 0u) << m.Topic << " " << m.Payload;
}

// "Host=broker lan" once fell back to localhost and sent the user name and password to
// whoever listened there. Now it is an error on standard error, and nothing connects.
TEST_F(FeedsEndToEndTest, AnUnusableBrokerHostConnectsNowhereAndIsReported) {
    SilentListener listener(FreePort());
    ASSERT_TRUE(listener.Listening());
    const std::string mqtt =
        "[MQTT]\r\nEnabled=1\r\nHost=broker lan\r\nPort=" + std::to_string(listener.Port()) +
        "\r\nUser=me\r\n";
    m_folder.WriteFile("QM.ini", Settings(mqtt));
    RunningProgram program(m_folder, m_x.Display(), m_folder.File("errors.txt"));
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), "^t = ", Patience(30s)));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(listener.Connections(), 0);
    const std::string errors = m_folder.ReadFile("errors.txt").value_or("");
    EXPECT_NE(errors.find("[MQTT] Host=broker lan cannot be used"), std::string::npos) << errors;
    EXPECT_NE(errors.find("MQTT stays off"), std::string::npos) << errors;

    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitExit(Patience(10s)));
    EXPECT_NE(m_folder.ReadFile("QM.ini").value_or("").find("Host=broker lan\r\n"),
              std::string::npos)
        << "the file keeps what its user wrote";
}

// More idle connections than the usual descriptor limit allows, held while measuring: the
// endpoint holds no more than its cap and turns the rest away at once, so the program's
// descriptors stay those it had plus the cap, the export goes on every second, and the
// endpoint answers again once they are gone.
TEST_F(FeedsEndToEndTest, AFloodOfIdleClientsDoesNotStopTheExport) {
    constexpr rlim_t UsualLimit = 1024;
    constexpr int Flood = 1100;
    // A quarter of the descriptor limit, at most 256: 256 whether the program read its
    // limit before or after it was lowered to the usual one below.
    constexpr long Cap = 256;
    // Beside the connections: the export's replacement file and its folder, a connection
    // closing.
    constexpr long Slack = 4;
    rlimit ours{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &ours), 0);
    if (ours.rlim_max < Flood + 200) GTEST_SKIP() << "this process may not hold the flood";
    const rlimit wanted{std::max<rlim_t>(ours.rlim_cur, Flood + 200), ours.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &wanted), 0);

    const std::uint16_t port = FreePort();
    m_folder.WriteFile("QM.ini",
                       "[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=1\r\n"
                       "PeriodSave=1\r\n" +
                           PrometheusSection(port));
    RunningProgram program(m_folder, m_x.Display());
    const rlimit usual{UsualLimit, UsualLimit};
    ASSERT_EQ(prlimit(program.Pid(), RLIMIT_NOFILE, &usual, nullptr), 0);
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), "^t = ", Patience(30s)));
    ASSERT_TRUE(WaitFor([&] { return Accepts(port); }, Patience(10s)));
    const auto descriptors = [&] {
        const auto fds =
            std::filesystem::directory_iterator("/proc/" + std::to_string(program.Pid()) + "/fd");
        return static_cast<long>(
            std::distance(std::filesystem::begin(fds), std::filesystem::end(fds)));
    };
    const long before = descriptors();

    long most = before;
    std::vector<std::unique_ptr<TcpClient>> flood;
    for (int i = 0; i < Flood; ++i) {
        flood.push_back(std::make_unique<TcpClient>(port));
        if (i % 50 == 0) most = std::max(most, descriptors());  // also while it comes in
    }
    const auto exported = [&] { return m_folder.ReadFile("DATA/tempC.txt").value_or(""); };
    // The export goes on while the flood is held: the temperature set now reaches the file.
    for (const char* temperature : {"24.5", "25.5", "26.5"}) {
        m_sensor.Command(std::string("temp ") + temperature);
        EXPECT_TRUE(WaitFor(
            [&] {
                most = std::max(most, descriptors());
                return exported().find(std::string("+") + temperature) != std::string::npos;
            },
            Patience(5s)))
            << temperature << ": " << exported();
    }
    EXPECT_LE(most, before + Cap + Slack)
        << "descriptors of the program: " << before << " before the flood";
    flood.clear();
    EXPECT_TRUE(WaitFor([&] { return Metric(port, "qm52_measuring") == 1.0; }, Patience(10s)));
}

}  // namespace
}  // namespace qm52::test
