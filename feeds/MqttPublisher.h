// Publishes one sensor's readings and states over MQTT: the temperature (retained) at every
// valid reading, the error and alarm states when they change, availability with a last will
// of "offline", and Home Assistant's discovery messages after every (re)connection.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "feeds/FeedSettings.h"
#include "feeds/MqttClient.h"
#include "feeds/MqttMessages.h"

namespace qm52::feeds {

class MqttPublisher {
  public:
    // Connects in the background. topics names the sensor; password comes from the user's
    // password file (never from QM.ini).
    MqttPublisher(const MqttSettings& settings, SensorTopics topics,
                  std::optional<std::string> password);

    // None of these waits for the broker: without a connection the message is dropped, and
    // the latest values go out again when the connection comes back.
    void PublishTemperature(double celsius);
    void PublishStates(bool sensorError, bool alarm);

    const SensorTopics& Topics() const { return m_topics; }
    bool Connected() const { return m_client->Connected(); }
    std::string LastError() const { return m_client->LastError(); }

  private:
    struct Latest {
        std::optional<std::string> Temperature;
        std::optional<bool> SensorError;
        std::optional<bool> Alarm;
    };

    // On the client's thread, which may run it before m_client is set.
    void OnConnected(MqttClient& client);

    SensorTopics m_topics;
    mutable std::mutex m_mutex;  // m_latest is written here and read on the client's thread
    Latest m_latest;
    std::unique_ptr<MqttClient> m_client;  // last: its thread uses the members above
};

}  // namespace qm52::feeds
