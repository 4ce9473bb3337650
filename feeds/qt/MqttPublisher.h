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
#include <vector>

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

    // Passes a snapshot of this publisher's sensor on, as the shown sensor: its values are the
    // snapshot's own, the alarm with them. Never waits for the broker: without a connection
    // the messages are dropped, and the latest state goes out again when the connection
    // comes back.
    void Publish(const FeedSnapshot& snapshot);
    // The same for a sensor of the bus that is not shown: no alarm. readings: the cycles'
    // count, whose every step renews the error state.
    void Publish(const SensorFeed& sensor, std::uint64_t readings);

    // New discovery messages for the same sensor (a new name, the alarm gained or lost, a new
    // expiry), sent now when connected and after every reconnection.
    void Announce(SensorTopics topics);
    // Removes the discovery of sensors no longer on the bus, now or at the next connection.
    void Retire(std::vector<SensorTopics> retired);

    SensorTopics Topics() const;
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

    void PublishLatest(Latest next);
    // On the client's thread, which may run it before m_client is set.
    void OnConnected(MqttClient& client);
    void PublishAvailability(MqttClient& client, bool online);
    void PublishRetired(MqttClient& client);

    // The members below are written here and read on the client's thread.
    mutable std::mutex m_mutex;
    SensorTopics m_topics;
    std::vector<SensorTopics> m_retired;
    Latest m_latest;
    std::unique_ptr<MqttClient> m_client;  // last: its thread uses the members above
};

}  // namespace qm52::feeds
