// SPDX-License-Identifier: GPL-3.0-or-later
// The service in the program: the endpoint is off by default, listens on loopback unless an
// address is set, serves the state it was last given (GET and HEAD of /metrics, nothing
// else) from its own thread, and reports a port it cannot have; an unusable value of QM.ini
// keeps its feed off with a message instead of a default.
#include <gtest/gtest.h>

#include <thread>

#include "feeds/FeedRules.h"
#include "feeds/qt/FeedService.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/feeds/FeedServers.h"
#include "tests/support/TestPaths.h"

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

// A bus of three sensors on the real servers: each is published under its own topics with its
// own availability and a device of its own named after it, and Prometheus scrapes one sample
// per sensor; a renamed sensor's device follows, a gone one goes offline, one no longer on the
// bus loses its entities.
TEST_F(FeedServiceTest, EverySensorOfTheBusIsPublishedAndScrapedOnItsOwn) {
    test::TempDir folder;
    test::Broker broker(folder.Path(), test::FreePort());
    m_settings.Mqtt.Enabled = true;
    m_settings.Mqtt.Host = "127.0.0.1";
    m_settings.Mqtt.Port = broker.Port();
    m_settings.Prometheus.Enabled = true;
    m_settings.Prometheus.Port = test::FreePort();
    test::MqttRecorder recorder(broker.Port());
    ASSERT_TRUE(m_service.Apply().isEmpty());

    const std::string shown = "28000000A1B2C3D4";
    const std::string freezer = "10A23B4C01080045";
    const std::string cellar = "28000000000002B2";
    const auto sensor = [](const std::string& serial, const std::string& name, double value,
                           double time) {
        SensorReadingState s;
        s.Sensor = {serial.starts_with("10") ? "DS18S20" : "DS18B20", serial};
        s.Name = name;
        s.Value = value;
        s.LastReadingTime = time;
        return s;
    };
    ReadingState state = Measuring(21.5, 1);
    state.Sensors = {sensor(shown, "", 21.5, 100), sensor(freezer, "Freezer", -18.5, 100),
                     sensor(cellar, "Cellar", 12.0, 100)};
    m_service.Refresh(state);

    for (const auto& [serial, value] :
         {std::pair{shown, "21.5"}, std::pair{freezer, "-18.5"}, std::pair{cellar, "12"}}) {
        EXPECT_TRUE(recorder.WaitFor("qm52/" + serial + "/temperature", value, 10s)) << serial;
        EXPECT_TRUE(recorder.WaitFor("qm52/" + serial + "/availability", "online", 10s)) << serial;
    }
    const auto config = [&](const std::string& serial, const std::string& object) {
        return recorder.WaitFor((object == "alarm" ? "homeassistant/binary_sensor/qm52_"
                                                   : "homeassistant/sensor/qm52_") +
                                    serial + "/" + object + "/config",
                                "", 10s);
    };
    const auto freezerConfig = config(freezer, "temperature");
    ASSERT_TRUE(freezerConfig);
    EXPECT_NE(freezerConfig->Payload.find("\"name\":\"Freezer\""), std::string::npos);
    const auto shownAlarm = config(shown, "alarm");
    ASSERT_TRUE(shownAlarm);
    EXPECT_FALSE(shownAlarm->Payload.empty()) << "the shown sensor has the alarm";
    const auto freezerAlarm = config(freezer, "alarm");
    ASSERT_TRUE(freezerAlarm);
    EXPECT_TRUE(freezerAlarm->Payload.empty()) << "no alarm entity for the others";

    test::PrometheusServer prometheus(folder.Path(), m_settings.Prometheus.Port);
    std::optional<std::string> count;
    EXPECT_TRUE(test::WaitFor(
        [&] { return (count = prometheus.Query("count(qm52_temperature_celsius)")) == "3"; },
        test::Patience(30s)))
        << count.value_or("no sample");
    EXPECT_EQ(prometheus.Query("qm52_temperature_celsius{name=\"Freezer\"}"), "-18.5");
    EXPECT_EQ(prometheus.Query("qm52_sensor_reading_error{serial=\"" + cellar + "\"}"), "0");

    // Renamed: the device follows under the same topics.
    recorder.Clear();
    state.Readings = 2;
    state.Sensors[1].Name = "Chest freezer";
    m_service.Refresh(state);
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const auto found = recorder.WaitFor(
                "homeassistant/sensor/qm52_" + freezer + "/temperature/config", "", 100ms);
            return found && found->Payload.find("\"name\":\"Chest freezer\"") != std::string::npos;
        },
        10s));

    // Gone: offline, the others stay online.
    recorder.Clear();
    state.Readings = 3;
    state.Sensors[2].Value.reset();
    state.Sensors[2].Gone = true;
    m_service.Refresh(state);
    EXPECT_TRUE(recorder.WaitFor("qm52/" + cellar + "/availability", "offline", 10s));
    EXPECT_TRUE(recorder.WaitFor("qm52/" + cellar + "/error", "ON", 10s));
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return prometheus.Query("qm52_sensor_reading_error{serial=\"" + cellar + "\"}") == "1";
        },
        test::Patience(30s)));
    for (const test::ReceivedMessage& m : recorder.Messages()) {
        if (m.Topic == "qm52/" + cellar + "/availability") continue;
        EXPECT_NE(m.Payload, "offline") << m.Topic << ": only the gone sensor goes offline";
    }

    // No longer on the bus (a new search left it out): its entities are removed.
    recorder.Clear();
    state.Readings = 4;
    state.Sensors.pop_back();
    m_service.Refresh(state);
    EXPECT_TRUE(test::WaitFor(
        [&] {
            for (const test::ReceivedMessage& m : recorder.Messages())
                if (m.Topic == "homeassistant/sensor/qm52_" + cellar + "/temperature/config" &&
                    m.Payload.empty())
                    return true;
            return false;
        },
        10s));
}

}  // namespace
}  // namespace qm52::feeds
