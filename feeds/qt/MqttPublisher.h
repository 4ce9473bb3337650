// SPDX-License-Identifier: GPL-3.0-or-later
// Publishes one sensor's feed over MQTT: the temperature (retained) at every valid reading,
// availability "online" only while such a reading is current, the error state every cycle
// and the alarm when it changes, a last will of "offline", and Home Assistant's discovery
// messages after every (re)connection.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "feeds/FeedSettings.h"
#include "feeds/FeedSnapshot.h"
#include "feeds/MqttMessages.h"
#include "feeds/qt/MqttClient.h"

namespace qm52::feeds {

class MqttPublisher {
  public:
    // Connects in the background. topics names the sensor; password comes from the user's
    // password file (never from QM.ini). retired names a sensor fed before this one, whose
    // discovery messages are removed from the broker.
    MqttPublisher(const MqttSettings& settings, SensorTopics topics,
                  std::optional<std::string> password,
                  std::optional<SensorTopics> retired = std::nullopt);

    // Passes a snapshot of this publisher's sensor on. Never waits for the broker: without a
    // connection the messages are dropped, and the latest state goes out again when the
    // connection comes back.
    void Publish(const FeedSnapshot& snapshot);

    const SensorTopics& Topics() const { return m_topics; }
    bool Connected() const { return m_client->Connected(); }
    std::string LastError() const { return m_client->LastError(); }

  private:
    // What the broker should hold for this sensor.
    struct Latest {
        bool Online = false;
        std::optional<std::string> Temperature;  // while Online
        std::optional<double> ReadingTime;       // of Temperature
        std::optional<bool> SensorError;
        std::optional<bool> Alarm;
        std::uint64_t Readings = 0;
    };

    // On the client's thread, which may run it before m_client is set.
    void OnConnected(MqttClient& client);
    void PublishAvailability(MqttClient& client, bool online);

    SensorTopics m_topics;
    std::optional<SensorTopics> m_retired;
    mutable std::mutex m_mutex;  // m_latest is written here and read on the client's thread
    Latest m_latest;
    std::unique_ptr<MqttClient> m_client;  // last: its thread uses the members above
};

}  // namespace qm52::feeds
