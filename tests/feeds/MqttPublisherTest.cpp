// The publisher against a real mosquitto on loopback: retained temperature, states,
// availability and discovery; nothing waits while the broker is away, and publishing
// resumes with the latest values when it is back.
#include <gtest/gtest.h>

#include <chrono>

#include "feeds/MqttPublisher.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/feeds/FeedServers.h"
#include "tests/support/TestPaths.h"

namespace qm52::feeds {
namespace {

using namespace std::chrono_literals;

const std::string Serial = "28000000A1B2C3D4";

class MqttPublisherTest : public testing::Test {
  protected:
    test::TempDir m_dir;
    std::uint16_t m_port = test::FreePort();

    MqttSettings Settings() const {
        MqttSettings s;
        s.Enabled = true;
        s.Host = "127.0.0.1";
        s.Port = m_port;
        return s;
    }
    std::unique_ptr<MqttPublisher> Publisher() const {
        return std::make_unique<MqttPublisher>(Settings(), SensorTopics("qm52", Serial, "DS18B20"),
                                               std::nullopt);
    }
};

TEST_F(MqttPublisherTest, PublishesRetainedStatesDiscoveryAndGoesOfflineAtTheEnd) {
    test::Broker broker(m_dir.Path(), m_port);
    auto publisher = Publisher();
    ASSERT_TRUE(test::WaitFor([&] { return publisher->Connected(); }, test::Patience(10s)));
    publisher->PublishTemperature(21.5);
    publisher->PublishStates(false, true);

    // Once the broker has it, a subscriber that comes later still finds everything: it is
    // retained.
    ASSERT_TRUE(test::MqttRecorder(m_port).WaitFor("qm52/" + Serial + "/alarm", "ON", 10s));
    test::MqttRecorder recorder(m_port);
    const auto temperature = recorder.WaitFor("qm52/" + Serial + "/temperature", "21.5", 10s);
    ASSERT_TRUE(temperature);
    EXPECT_TRUE(temperature->Retained);
    EXPECT_TRUE(recorder.WaitFor("qm52/" + Serial + "/error", "OFF", 5s));
    EXPECT_TRUE(recorder.WaitFor("qm52/" + Serial + "/alarm", "ON", 5s));
    EXPECT_TRUE(recorder.WaitFor("qm52/" + Serial + "/availability", "online", 5s));
    const auto discovery =
        recorder.WaitFor("homeassistant/sensor/qm52_" + Serial + "/temperature/config", "", 5s);
    ASSERT_TRUE(discovery);
    EXPECT_TRUE(discovery->Retained);
    EXPECT_NE(discovery->Payload.find("\"state_topic\":\"qm52/" + Serial + "/temperature\""),
              std::string::npos);

    recorder.Clear();
    publisher.reset();
    EXPECT_TRUE(recorder.WaitFor("qm52/" + Serial + "/availability", "offline", 5s))
        << "a clean end says offline itself: the broker sends no will then";
}

TEST_F(MqttPublisherTest, WithoutABrokerNothingWaitsAndTheLatestValuesFollowLater) {
    auto publisher = Publisher();  // no broker yet
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) publisher->PublishTemperature(20.0 + i / 16.0);
    publisher->PublishStates(true, false);
    const auto spent = std::chrono::steady_clock::now() - before;
    EXPECT_LT(spent, 1s) << "publishing must only drop what cannot be sent";
    EXPECT_FALSE(publisher->Connected());
    EXPECT_TRUE(test::WaitFor([&] { return !publisher->LastError().empty(); }, 5s))
        << "the refused connection is kept for the log";

    // The broker comes up: the client connects by itself and sends the latest values.
    test::Broker broker(m_dir.Path(), m_port);
    test::MqttRecorder recorder(m_port);
    EXPECT_TRUE(
        recorder.WaitFor("qm52/" + Serial + "/temperature", "26.1875", test::Patience(15s)));
    EXPECT_TRUE(recorder.WaitFor("qm52/" + Serial + "/error", "ON", 5s));

    // It goes away and comes back: publishing resumes.
    broker.Stop();
    ASSERT_TRUE(test::WaitFor([&] { return !publisher->Connected(); }, 10s));
    publisher->PublishTemperature(30.0);  // dropped now, sent after the reconnection
    broker.Start();
    test::MqttRecorder again(m_port);
    EXPECT_TRUE(again.WaitFor("qm52/" + Serial + "/temperature", "30", test::Patience(15s)));
    EXPECT_TRUE(again.WaitFor("qm52/" + Serial + "/availability", "online", 5s));
}

}  // namespace
}  // namespace qm52::feeds
