// The service in the program: the endpoint is off by default, listens on loopback unless an
// address is set, serves GET /metrics and nothing else, and reports a port it cannot have.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>

#include "feeds/FeedService.h"
#include "measure/ProgramState.h"
#include "tests/feeds/FeedServers.h"
#include "tests/support/ProgramStateReset.h"

namespace qm52::feeds {
namespace {

using namespace std::chrono_literals;

// Runs the request on another thread while this one serves it.
test::HttpAnswer Request(const std::string& method, const std::string& target, quint16 port,
                         const std::string& address = "127.0.0.1") {
    auto answer = std::async(std::launch::async,
                             [&] { return test::HttpRequest(address, port, method, target); });
    while (answer.wait_for(5ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return answer.get();
}

class FeedServiceTest : public testing::Test {
  protected:
    void SetUp() override { test::ResetProgramState(); }
    void TearDown() override { test::ResetProgramState(); }
    bool m_alarm = false;
    FeedService m_service{[this] { return m_alarm; }};
};

TEST_F(FeedServiceTest, TheEndpointIsOffByDefault) {
    EXPECT_TRUE(m_service.Apply().isEmpty());
    EXPECT_EQ(m_service.MetricsPort(), 0);
}

TEST_F(FeedServiceTest, ServesMetricsOnLoopbackAndNothingElse) {
    Feeds.Prometheus.Enabled = true;
    Feeds.Prometheus.Port = test::FreePort();
    ASSERT_TRUE(m_service.Apply().isEmpty());
    ASSERT_EQ(m_service.MetricsPort(), Feeds.Prometheus.Port);

    measure::ReadingCount = 41;
    measure::FailedReadingCount = 2;
    measure::Reconnects = 1;
    m_alarm = true;
    const test::HttpAnswer metrics = Request("GET", "/metrics", Feeds.Prometheus.Port);
    EXPECT_EQ(metrics.Status, 200);
    EXPECT_NE(metrics.Body.find("\nqm52_readings_total 41\n"), std::string::npos) << metrics.Body;
    EXPECT_NE(metrics.Body.find("\nqm52_reading_failures_total 2\n"), std::string::npos);
    EXPECT_NE(metrics.Body.find("\nqm52_reconnects_total 1\n"), std::string::npos);
    EXPECT_NE(metrics.Body.find("\nqm52_alarm 1\n"), std::string::npos);

    EXPECT_EQ(Request("GET", "/", Feeds.Prometheus.Port).Status, 404);
    EXPECT_EQ(Request("GET", "/metrics/../etc", Feeds.Prometheus.Port).Status, 404);
    EXPECT_EQ(Request("POST", "/metrics", Feeds.Prometheus.Port).Status, 404);
    EXPECT_EQ(Request("GET", "/metricsx", Feeds.Prometheus.Port).Status, 404);

    // Turned off, the port is closed again.
    Feeds.Prometheus.Enabled = false;
    m_service.Apply();
    EXPECT_EQ(m_service.MetricsPort(), 0);
    EXPECT_FALSE(test::Accepts(Feeds.Prometheus.Port));
}

TEST_F(FeedServiceTest, APortThatIsTakenIsReportedAndLeavesTheEndpointOff) {
    Feeds.Prometheus.Enabled = true;
    Feeds.Prometheus.Port = test::FreePort();
    FeedService other([] { return false; });
    ASSERT_TRUE(other.Apply().isEmpty());

    const QStringList problems = m_service.Apply();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(QString::number(Feeds.Prometheus.Port)));
    EXPECT_EQ(m_service.MetricsPort(), 0);
}

TEST_F(FeedServiceTest, AnMqttPasswordFileThatOthersMayReadKeepsMqttOff) {
    Feeds.Mqtt.Enabled = true;
    Feeds.Mqtt.User = "me";
    Feeds.Mqtt.PasswordFile = "/etc/passwd";  // everyone may read it
    const QStringList problems = m_service.Apply();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains("MQTT stays off")) << problems.first().toStdString();
}

}  // namespace
}  // namespace qm52::feeds
