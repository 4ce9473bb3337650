// SPDX-License-Identifier: GPL-3.0-or-later
// The MQTT topics of one sensor under the configured prefix, the state payloads and the
// Home Assistant discovery messages that make the sensor appear there by itself.
#pragma once

#include <string>
#include <vector>

namespace qm52::feeds {

inline constexpr char OnlinePayload[] = "online";
inline constexpr char OfflinePayload[] = "offline";
inline constexpr char OnPayload[] = "ON";
inline constexpr char OffPayload[] = "OFF";

struct MqttMessage {
    std::string Topic;
    std::string Payload;
};

// The topics of one sensor: <prefix>/<serial>/... . Both parts come checked: the prefix by
// IsValidTopicPrefix, the serial as hex digits, so no wildcard or extra level gets in.
class SensorTopics {
  public:
    // Throws std::invalid_argument for a prefix or serial that could change the topic's shape.
    // expireAfterSeconds: how long Home Assistant keeps a temperature without a newer one.
    // name: the user's name for the sensor, the device's name in Home Assistant when set; it
    // goes into no topic. withAlarm: the sensor whose readings the alarm watches, the only
    // one with an alarm entity.
    SensorTopics(const std::string& prefix, const std::string& serial,
                 const std::string& sensorType, int expireAfterSeconds,
                 const std::string& name = {}, bool withAlarm = true);

    std::string Temperature() const { return m_base + "/temperature"; }
    std::string Error() const { return m_base + "/error"; }
    std::string Alarm() const { return m_base + "/alarm"; }
    std::string Availability() const { return m_base + "/availability"; }

    // The three discovery messages (temperature sensor, error and alarm binary sensors),
    // published retained under Home Assistant's default discovery prefix; without the alarm,
    // its message is empty, which removes an alarm entity announced before.
    std::vector<MqttMessage> Discovery() const;
    // The same topics with empty payloads: published retained, they remove the entities.
    std::vector<MqttMessage> ClearedDiscovery() const;

    const std::string& Serial() const { return m_serial; }

    bool operator==(const SensorTopics&) const = default;

  private:
    std::string m_base;
    std::string m_serial;
    std::string m_sensorType;
    int m_expireAfterSeconds;
    std::string m_name;
    bool m_withAlarm;
};

// Serials are made of hex digits only.
bool IsValidSerial(const std::string& serial);

// A JSON string literal, quotes included.
std::string JsonString(const std::string& text);

}  // namespace qm52::feeds
