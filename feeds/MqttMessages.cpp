#include "feeds/MqttMessages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "feeds/FeedSettings.h"

namespace qm52::feeds {

namespace {

constexpr char DiscoveryPrefix[] = "homeassistant";

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The members every discovery message shares: availability and the device they belong to.
std::string CommonMembers(const std::string& availabilityTopic, const std::string& serial,
                          const std::string& sensorType) {
    return ",\"availability_topic\":" + JsonString(availabilityTopic) +
           ",\"payload_available\":" + JsonString(OnlinePayload) +
           ",\"payload_not_available\":" + JsonString(OfflinePayload) +
           ",\"device\":{\"identifiers\":[" + JsonString("qm52_" + serial) +
           "],\"name\":" + JsonString("QM52 " + sensorType + " " + serial) +
           ",\"model\":" + JsonString(sensorType) + "}}";
}

}  // namespace

bool IsValidSerial(const std::string& serial) {
    return !serial.empty() && std::all_of(serial.begin(), serial.end(), IsHexDigit);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

SensorTopics::SensorTopics(const std::string& prefix, const std::string& serial,
                           const std::string& sensorType)
    : m_base(prefix + "/" + serial), m_serial(serial), m_sensorType(sensorType) {
    if (!IsValidTopicPrefix(prefix)) throw std::invalid_argument("unusable topic prefix");
    if (!IsValidSerial(serial)) throw std::invalid_argument("unusable serial number");
}

std::vector<MqttMessage> SensorTopics::Discovery() const {
    const auto topic = [this](const std::string& component, const std::string& object) {
        return std::string(DiscoveryPrefix) + "/" + component + "/qm52_" + m_serial + "/" + object +
               "/config";
    };
    const std::string common = CommonMembers(Availability(), m_serial, m_sensorType);
    const std::string id = "qm52_" + m_serial;
    return {
        {topic("sensor", "temperature"),
         "{\"name\":\"Temperature\",\"unique_id\":" + JsonString(id + "_temperature") +
             ",\"state_topic\":" + JsonString(Temperature()) +
             ",\"device_class\":\"temperature\",\"state_class\":\"measurement\","
             "\"unit_of_measurement\":\"°C\",\"suggested_display_precision\":1" +
             common},
        {topic("binary_sensor", "error"),
         "{\"name\":\"Sensor error\",\"unique_id\":" + JsonString(id + "_error") +
             ",\"state_topic\":" + JsonString(Error()) +
             ",\"device_class\":\"problem\",\"payload_on\":\"ON\",\"payload_off\":\"OFF\"" +
             common},
        {topic("binary_sensor", "alarm"),
         "{\"name\":\"Temperature alarm\",\"unique_id\":" + JsonString(id + "_alarm") +
             ",\"state_topic\":" + JsonString(Alarm()) +
             ",\"icon\":\"mdi:thermometer-alert\",\"payload_on\":\"ON\",\"payload_off\":\"OFF\"" +
             common},
    };
}

}  // namespace qm52::feeds
