// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/MqttMessages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "feeds/FeedSettings.h"
#include "platform/ProgramVersion.h"

namespace qm52::feeds {

namespace {

constexpr char DiscoveryPrefix[] = "homeassistant";

// Plain range comparisons do not depend on the locale, and a negative char simply fails them,
// where std::isxdigit would need a cast first.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr char SensorMaker[] = "Maxim Integrated";

// The device the entities belong to and the program that announced them, closing the JSON.
// The device is named after the sensor's user-given name when it has one.
std::string DeviceMembers(const std::string& serial, const std::string& sensorType,
                          const std::string& name) {
    // Already quoted and escaped here, so both uses below insert it without further quotes.
    const std::string version = JsonString(platform::ProgramVersion);
    // Without a name, type "T1" and serial "28FF" give "QM52 T1 28FF".
    const std::string deviceName = name.empty() ? "QM52 " + sensorType + " " + serial : name;
    // The final two braces close origin and then the whole message, so this fragment has to be
    // appended last. The identifier is built from the serial alone, so renaming the sensor does
    // not create a second device.
    return ",\"device\":{\"identifiers\":[" + JsonString("qm52_" + serial) +
           "],\"name\":" + JsonString(deviceName) + ",\"manufacturer\":" + JsonString(SensorMaker) +
           ",\"model\":" + JsonString(sensorType) + ",\"sw_version\":" + version +
           ",\"serial_number\":" + JsonString(serial) +
           "},\"origin\":{\"name\":\"QM52\",\"sw_version\":" + version + "}}";
}

// Starts with a comma and so must follow another member. The payloads are the same constants
// MqttPublisher sends and leaves as its last will.
std::string AvailabilityMembers(const std::string& availabilityTopic) {
    return ",\"availability_topic\":" + JsonString(availabilityTopic) +
           ",\"payload_available\":" + JsonString(OnlinePayload) +
           ",\"payload_not_available\":" + JsonString(OfflinePayload);
}

}  // namespace

// The empty check is needed because std::all_of is true for an empty range.
bool IsValidSerial(const std::string& serial) {
    return !serial.empty() && std::all_of(serial.begin(), serial.end(), IsHexDigit);
}

// Escapes quotes, backslashes and control characters. Bytes from 0x80 up pass through unchanged,
// so UTF-8 text stays UTF-8.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20 without this cast.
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
                           const std::string& sensorType, int expireAfterSeconds,
                           const std::string& name, bool withAlarm)
    : m_base(prefix + "/" + serial),
      m_serial(serial),
      m_sensorType(sensorType),
      m_expireAfterSeconds(expireAfterSeconds),
      m_name(name),
      m_withAlarm(withAlarm) {
    // The members are already built at this point, but a throw from the body means that no object
    // with an unchecked base or serial ever exists.
    if (!IsValidTopicPrefix(prefix)) throw std::invalid_argument("unusable topic prefix");
    if (!IsValidSerial(serial)) throw std::invalid_argument("unusable serial number");
}

std::vector<MqttMessage> SensorTopics::Discovery() const {
    // For serial "28FF" the temperature entity gets
    // homeassistant/sensor/qm52_28FF/temperature/config.
    const auto topic = [this](const std::string& component, const std::string& object) {
        return std::string(DiscoveryPrefix) + "/" + component + "/qm52_" + m_serial + "/" + object +
               "/config";
    };
    const std::string device = DeviceMembers(m_serial, m_sensorType, m_name);
    const std::string available = AvailabilityMembers(Availability());
    const std::string expireAfter = ",\"expire_after\":" + std::to_string(m_expireAfterSeconds);
    // These literals must stay equal to OnPayload and OffPayload, which are what the state topics
    // carry.
    const std::string onOff = ",\"payload_on\":\"ON\",\"payload_off\":\"OFF\"";
    const std::string id = "qm52_" + m_serial;
    // The temperature and the alarm mean something only while a reading is current; the error
    // must stay visible exactly when there is none, so it has no availability and expires
    // instead when the program stops sending it.
    return {
        {topic("sensor", "temperature"),
         "{\"name\":\"Temperature\",\"unique_id\":" + JsonString(id + "_temperature") +
             ",\"state_topic\":" + JsonString(Temperature()) +
             ",\"device_class\":\"temperature\",\"state_class\":\"measurement\","
             "\"unit_of_measurement\":\"°C\",\"suggested_display_precision\":1" +
             expireAfter + available + device},
        {topic("binary_sensor", "error"),
         "{\"name\":\"Sensor error\",\"unique_id\":" + JsonString(id + "_error") +
             ",\"state_topic\":" + JsonString(Error()) +
             ",\"device_class\":\"problem\",\"entity_category\":\"diagnostic\"" + onOff +
             expireAfter + device},
        {topic("binary_sensor", "alarm"),
         m_withAlarm ? "{\"name\":\"Temperature alarm\",\"unique_id\":" +
                           JsonString(id + "_alarm") + ",\"state_topic\":" + JsonString(Alarm()) +
                           ",\"device_class\":\"problem\",\"icon\":\"mdi:thermometer-alert\"" +
                           onOff + available + device
                     : std::string()},
    };
}

std::vector<MqttMessage> SensorTopics::ClearedDiscovery() const {
    // Starting from Discovery keeps the topics identical to the announced ones, and the alarm's
    // topic is in the list even when m_withAlarm is false.
    std::vector<MqttMessage> cleared = Discovery();
    for (MqttMessage& message : cleared) message.Payload.clear();
    return cleared;
}

}  // namespace qm52::feeds
