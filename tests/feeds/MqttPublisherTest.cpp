// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher against a real mosquitto on loopback: retained temperature, states,
// availability and discovery; availability online only while a reading is current and never
// ahead of the value it vouches for; a replaced sensor's discovery cleared; nothing waits
// while the broker is away, and publishing resumes with the latest values when it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "feeds/qt/MqttPublisher.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/feeds/FeedServers.h"
#include "tests/support/TestPaths.h"

namespace qm52::feeds {
namespace {

using namespace std::chrono_literals;

const std::string Serial = "28000000A1B2C3D4";
const std::string Base = "qm52/" + Serial;
constexpr int ExpireAfter = 5;

// A measuring state of the sensor; no temperature means no current reading.
FeedSnapshot State(std::optional<double> temperature, double readingTime, std::uint64_t readings,
                   bool sensorError = false, bool alarm = false) {
    FeedSnapshot s;
    s.Sensor = SensorName{"DS18B20", Serial};
    s.Temperature = temperature;
    s.LastReadingTime = readingTime;
    s.SensorError = sensorError;
    s.Alarm = alarm;
    s.Measuring = true;
    s.Readings = readings;
    return s;
}

// Where the first message on topic with payload stands in what the recorder got; -1: nowhere.
long IndexOf(const std::vector<test::ReceivedMessage>& messages, const std::string& topic,
             const std::string& payload) {
    const auto found = std::find_if(messages.begin(), messages.end(), [&](const auto& m) {
        return m.Topic == topic && m.Payload == payload;
    });
    return found == messages.end() ? -1 : found - messages.begin();
}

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
    std::unique_ptr<MqttPublisher> Publisher(const std::string& serial = Serial,
                                             std::optional<SensorTopics> retired = {}) const {
        return std::make_unique<MqttPublisher>(Settings(),
                                               SensorTopics("qm52", serial, "DS18B20", ExpireAfter),
                                               std::nullopt, std::move(retired));
    }
};

TEST_F(MqttPublisherTest, PublishesRetainedStatesDiscoveryAndGoesOfflineAtTheEnd) {
    test::Broker broker(m_dir.Path(), m_port);
    auto publisher = Publisher();
    ASSERT_TRUE(test::WaitFor([&] { return publisher->Connected(); }, test::Patience(10s)));
    publisher->Publish(State(21.5, 1, 1, false, true));

    // Once the broker has it, a subscriber that comes later still finds everything: it is
    // retained.
    ASSERT_TRUE(test::MqttRecorder(m_port).WaitFor(Base + "/alarm", "ON", 10s));
    test::MqttRecorder recorder(m_port);
    const auto temperature = recorder.WaitFor(Base + "/temperature", "21.5", 10s);
    ASSERT_TRUE(temperature);
    EXPECT_TRUE(temperature->Retained);
    EXPECT_TRUE(recorder.WaitFor(Base + "/error", "OFF", 5s));
    EXPECT_TRUE(recorder.WaitFor(Base + "/alarm", "ON", 5s));
    EXPECT_TRUE(recorder.WaitFor(Base + "/availability", "online", 5s));
    const auto discovery =
        recorder.WaitFor("homeassistant/sensor/qm52_" + Serial + "/temperature/config", "", 5s);
    ASSERT_TRUE(discovery);
    EXPECT_TRUE(discovery->Retained);
    EXPECT_NE(discovery->Payload.find("\"state_topic\":\"" + Base + "/temperature\""),
              std::string::npos);

    recorder.Clear();
    publisher.reset();
    EXPECT_TRUE(recorder.WaitFor(Base + "/availability", "offline", 5s))
        << "a clean end says offline itself: the broker sends no will then";
}

TEST_F(MqttPublisherTest, AvailabilityIsOnlineOnlyWhileAReadingIsCurrent) {
    test::Broker broker(m_dir.Path(), m_port);
    auto publisher = Publisher();
    ASSERT_TRUE(test::WaitFor([&] { return publisher->Connected(); }, test::Patience(10s)));
    test::MqttRecorder recorder(m_port);
    publisher->Publish(State(std::nullopt, 0, 0));  // started, no reading yet
    ASSERT_TRUE(recorder.WaitFor(Base + "/availability", "offline", 10s));
    EXPECT_FALSE(recorder.WaitFor(Base + "/availability", "online", 300ms));

    publisher->Publish(State(21.5, 1, 1));
    ASSERT_TRUE(recorder.WaitFor(Base + "/availability", "online", 10s));
    auto messages = recorder.Messages();
    EXPECT_LT(IndexOf(messages, Base + "/temperature", "21.5"),
              IndexOf(messages, Base + "/availability", "online"))
        << "the value first, then the availability that vouches for it";

    recorder.Clear();
    publisher->Publish(State(std::nullopt, 1, 4, true));  // a sensor error
    ASSERT_TRUE(recorder.WaitFor(Base + "/error", "ON", 10s));
    EXPECT_TRUE(recorder.WaitFor(Base + "/availability", "offline", 5s));
    messages = recorder.Messages();
    EXPECT_LT(IndexOf(messages, Base + "/availability", "offline"),
              IndexOf(messages, Base + "/error", "ON"))
        << "offline before anything else";

    recorder.Clear();
    publisher->Publish(State(22.0, 5, 5));  // the sensor answers again
    EXPECT_TRUE(recorder.WaitFor(Base + "/availability", "online", 10s));
    EXPECT_TRUE(recorder.WaitFor(Base + "/error", "OFF", 5s));

    recorder.Clear();
    FeedSnapshot stopped = State(std::nullopt, 5, 5);
    stopped.Measuring = false;
    publisher->Publish(stopped);
    EXPECT_TRUE(recorder.WaitFor(Base + "/availability", "offline", 10s));
    EXPECT_EQ(IndexOf(recorder.Messages(), Base + "/temperature", "22"), -1)
        << "no value is sent without a reading";
}

TEST_F(MqttPublisherTest, AReplacedSensorsDiscoveryIsCleared) {
    const std::string oldSerial = "280000000000BEEF";
    const SensorTopics old("qm52", oldSerial, "DS18B20", ExpireAfter);
    test::Broker broker(m_dir.Path(), m_port);
    {
        auto first = Publisher(oldSerial);
        ASSERT_TRUE(test::MqttRecorder(m_port).WaitFor(old.Discovery()[2].Topic, "", 10s));
    }
    test::MqttRecorder recorder(m_port);
    ASSERT_TRUE(recorder.WaitFor(old.Discovery()[0].Topic, "", 10s)) << "retained until cleared";
    recorder.Clear();

    auto second = Publisher(Serial, old);
    ASSERT_TRUE(recorder.WaitFor("homeassistant/sensor/qm52_" + Serial + "/temperature/config", "",
                                 test::Patience(10s)));
    const auto messages = recorder.Messages();
    for (const MqttMessage& cleared : old.ClearedDiscovery())
        EXPECT_GE(IndexOf(messages, cleared.Topic, ""), 0) << cleared.Topic;

    // A subscriber that comes now finds the new sensor's entities and none of the old one's.
    test::MqttRecorder later(m_port);
    ASSERT_TRUE(
        later.WaitFor("homeassistant/binary_sensor/qm52_" + Serial + "/alarm/config", "", 10s));
    for (const test::ReceivedMessage& m : later.Messages())
        EXPECT_EQ(m.Topic.find("qm52_" + oldSerial), std::string::npos) << m.Topic;
}

TEST_F(MqttPublisherTest, WithoutABrokerNothingWaitsAndTheLatestValuesFollowLater) {
    auto publisher = Publisher();  // no broker yet
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) publisher->Publish(State(20.0 + i / 16.0, i, i));
    const auto spent = std::chrono::steady_clock::now() - before;
    EXPECT_LT(spent, 1s) << "publishing must only drop what cannot be sent";
    EXPECT_FALSE(publisher->Connected());
    EXPECT_TRUE(test::WaitFor([&] { return !publisher->LastError().empty(); }, 5s))
        << "the refused connection is kept for the log";

    // The broker comes up: the client connects by itself and sends the latest values.
    test::Broker broker(m_dir.Path(), m_port);
    test::MqttRecorder recorder(m_port);
    EXPECT_TRUE(recorder.WaitFor(Base + "/temperature", "26.1875", test::Patience(15s)));
    EXPECT_TRUE(recorder.WaitFor(Base + "/error", "OFF", 5s));
    EXPECT_TRUE(recorder.WaitFor(Base + "/availability", "online", 5s));

    // It goes away and comes back: publishing resumes.
    broker.Stop();
    ASSERT_TRUE(test::WaitFor([&] { return !publisher->Connected(); }, 10s));
    publisher->Publish(State(30.0, 200, 200));  // dropped now, sent after the reconnection
    broker.Start();
    test::MqttRecorder again(m_port);
    EXPECT_TRUE(again.WaitFor(Base + "/temperature", "30", test::Patience(15s)));
    EXPECT_TRUE(again.WaitFor(Base + "/availability", "online", 5s));
}

}  // namespace
}  // namespace qm52::feeds
