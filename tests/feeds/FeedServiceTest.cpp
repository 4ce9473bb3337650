// SPDX-License-Identifier: GPL-3.0-or-later
// The service in the program: the endpoint is off by default, listens on loopback unless an
// address is set, serves the state it was last given (GET and HEAD of /metrics, nothing
// else) from its own thread, and reports a port it cannot have; an unusable value of QM.ini
// keeps its feed off with a message instead of a default.
#include <gtest/gtest.h>

#include <thread>

#include "feeds/FeedRules.h"
#include "feeds/qt/FeedService.h"
#include "tests/feeds/FeedServers.h"

namespace qm52::feeds {
namespace {

using namespace std::chrono_literals;

test::HttpAnswer Request(const std::string& method, const std::string& target, quint16 port) {
    return test::HttpRequest("127.0.0.1", port, method, target);
}

ReadingState Measuring(double latest, std::uint64_t readings) {
    ReadingState s;
    s.Sensor = SensorName{"DS18B20", "28000000A1B2C3D4"};
    s.Measuring = true;
    s.Latest = latest;
    s.Readings = readings;
    return s;
}

// The cycle the service is told of; nothing here depends on its length.
std::uint32_t CyclePeriodMs() { return 1000; }

class FeedServiceTest : public testing::Test {
  protected:
    FeedSettings m_settings;
    FeedService m_service{m_settings, CyclePeriodMs};
};

TEST_F(FeedServiceTest, TheEndpointIsOffByDefault) {
    EXPECT_TRUE(m_service.Apply().isEmpty());
    EXPECT_EQ(m_service.MetricsPort(), 0);
}

TEST_F(FeedServiceTest, ServesTheStateItWasGivenOnLoopbackAndNothingElse) {
    m_settings.Prometheus.Enabled = true;
    m_settings.Prometheus.Port = test::FreePort();
    ASSERT_TRUE(m_service.Apply().isEmpty());
    const quint16 port = m_settings.Prometheus.Port;
    ASSERT_EQ(m_service.MetricsPort(), port);

    ReadingState state = Measuring(21.5, 41);
    state.FailedReadings = 2;
    state.Reconnects = 1;
    state.ExportErrors = 3;
    state.Alarm = true;
    m_service.Refresh(state);
    // The endpoint answers from its own thread: this one serves no events meanwhile.
    const test::HttpAnswer metrics = Request("GET", "/metrics", port);
    EXPECT_EQ(metrics.Status, 200);
    for (const char* line :
         {"\nqm52_readings_total 41\n", "\nqm52_reading_failures_total 2\n",
          "\nqm52_reconnects_total 1\n", "\nqm52_export_errors_total 3\n", "\nqm52_alarm 1\n",
          "\nqm52_temperature_celsius{sensor=\"DS18B20\",serial=\"28000000A1B2C3D4\"} 21.5\n"})
        EXPECT_NE(metrics.Body.find(line), std::string::npos) << line << metrics.Body;

    // Stopped: the same history, but no current reading.
    state.Measuring = false;
    m_service.Refresh(state);
    const test::HttpAnswer stopped = Request("GET", "/metrics", port);
    EXPECT_EQ(stopped.Body.find("qm52_temperature_celsius"), std::string::npos) << stopped.Body;
    EXPECT_NE(stopped.Body.find("\nqm52_last_reading_timestamp_seconds "), std::string::npos);

    const test::HttpAnswer head = Request("HEAD", "/metrics", port);
    EXPECT_EQ(head.Status, 200);
    EXPECT_TRUE(head.Body.empty());
    EXPECT_EQ(Request("GET", "/", port).Status, 404);
    EXPECT_EQ(Request("GET", "/metricsx", port).Status, 404);
    EXPECT_EQ(Request("POST", "/metrics", port).Status, 405);
    EXPECT_EQ(Request("PUT", "/", port).Status, 405);

    // Turned off, the port is closed again.
    m_settings.Prometheus.Enabled = false;
    m_service.Apply();
    EXPECT_EQ(m_service.MetricsPort(), 0);
    EXPECT_FALSE(test::Accepts(port));
}

TEST_F(FeedServiceTest, APortThatIsTakenIsReportedAndLeavesTheEndpointOff) {
    m_settings.Prometheus.Enabled = true;
    m_settings.Prometheus.Port = test::FreePort();
    FeedService other(m_settings, CyclePeriodMs);  // the same settings: the same port
    ASSERT_TRUE(other.Apply().isEmpty());

    const QStringList problems = m_service.Apply();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(QString::number(m_settings.Prometheus.Port)));
    EXPECT_EQ(m_service.MetricsPort(), 0);
    EXPECT_EQ(m_service.Problems(), problems);
}

TEST_F(FeedServiceTest, AnMqttPasswordFileThatOthersMayReadKeepsMqttOff) {
    m_settings.Mqtt.Enabled = true;
    m_settings.Mqtt.User = "me";
    m_settings.Mqtt.PasswordFile = "/etc/passwd";  // everyone may read it
    const QStringList problems = m_service.Apply();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains("MQTT stays off")) << problems.first().toStdString();
}

// An unusable broker, port or prefix in the file: no connection is tried anywhere, least of
// all to a default on this machine, where anyone could listen for the user's password. The
// listener stands where a fallback of the host or the prefix would connect.
TEST_F(FeedServiceTest, AnUnusableBrokerPortOrPrefixKeepsMqttOffAndConnectsNowhere) {
    test::SilentListener listener(test::FreePort());
    ASSERT_TRUE(listener.Listening());
    struct Case {
        const char* what;
        const char* host;
        const char* port;  // the listener's when empty
        const char* prefix;
    };
    const Case cases[] = {
        {"a host with a blank", "broker lan", "", "qm52"},
        {"a port out of range", "127.0.0.1", "70000", "qm52"},
        {"a prefix with a wildcard", "127.0.0.1", "", "qm52/#"},
    };
    for (const Case& c : cases) {
        FeedForm file = FormOf(FeedSettings{});
        file.MqttEnabled = true;
        file.MqttHost = c.host;
        file.MqttPort = *c.port ? c.port : std::to_string(listener.Port());
        file.Prefix = c.prefix;
        const FeedSettings settings = SettingsFromFile(file);
        FeedService service(settings, CyclePeriodMs);
        const QStringList problems = service.Apply();
        ASSERT_EQ(problems.size(), 1) << c.what;
        EXPECT_TRUE(problems.first().contains("MQTT stays off")) << c.what;
        service.Refresh(Measuring(21.5, 1));
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_EQ(listener.Connections(), 0);
}

}  // namespace
}  // namespace qm52::feeds
