/*
 * Keeps one sensor's MQTT topics in step with its latest values across lost connections. Each
 * publish call records its value under the mutex and then hands it to the client, and OnConnected
 * announces the sensor and replays what was recorded. The callers and the client's thread share
 * m_latest, so it is touched only with the mutex held, while publishing happens outside the lock.
 */
#include "feeds/MqttPublisher.h"

#include <unistd.h>

#include "feeds/FeedSnapshot.h"

namespace qm52::feeds {

namespace {

constexpr int AvailabilityQos = 1;

const char* OnOff(bool value) { return value ? OnPayload : OffPayload; }

}  // namespace

MqttPublisher::MqttPublisher(const MqttSettings& settings, SensorTopics topics,
                             std::optional<std::string> password)
    : m_topics(std::move(topics)) {
    MqttConnection connection;
    connection.Host = settings.Host;
    connection.Port = settings.Port;
    // Unique per sensor and process, so a second program on another machine never takes
    // this connection over.
    connection.ClientId = "qm52-" + m_topics.Serial() + "-" + std::to_string(::getpid());
    connection.User = settings.User;
    connection.Password = std::move(password);
    // The broker itself publishes this will when the connection breaks without a proper
    // disconnect, so a crash also shows the sensor as offline.
    connection.WillTopic = m_topics.Availability();
    connection.WillPayload = OfflinePayload;
    m_client = std::make_unique<MqttClient>(std::move(connection),
                                            [this](MqttClient& client) { OnConnected(client); });
}

void MqttPublisher::PublishTemperature(double celsius) {
    const std::string text = NumberText(celsius);
    {
        // Recorded before publishing: if the connection is down and the message is dropped,
        // OnConnected still finds the value.
        std::lock_guard lock(m_mutex);
        m_latest.Temperature = text;
    }
    m_client->Publish(m_topics.Temperature(), text, true);
}

void MqttPublisher::PublishStates(bool sensorError, bool alarm) {
    bool errorChanged = false;
    bool alarmChanged = false;
    {
        std::lock_guard lock(m_mutex);
        // An empty optional differs from both true and false, so the first call publishes both
        // states.
        errorChanged = m_latest.SensorError != sensorError;
        alarmChanged = m_latest.Alarm != alarm;
        m_latest.SensorError = sensorError;
        m_latest.Alarm = alarm;
    }
    if (errorChanged) m_client->Publish(m_topics.Error(), OnOff(sensorError), true);
    if (alarmChanged) m_client->Publish(m_topics.Alarm(), OnOff(alarm), true);
}

// Uses the client it is given, because m_client may still be unset when this runs.
void MqttPublisher::OnConnected(MqttClient& client) {
    client.Publish(m_topics.Availability(), OnlinePayload, true, AvailabilityQos);
    for (const MqttMessage& message : m_topics.Discovery())
        client.Publish(message.Topic, message.Payload, true);
    Latest latest;
    {
        std::lock_guard lock(m_mutex);
        latest = m_latest;
    }
    // What was dropped while the connection was gone goes out now.
    if (latest.Temperature) client.Publish(m_topics.Temperature(), *latest.Temperature, true);
    // Tests whether a state was ever recorded, not its value: a recorded false still goes out as
    // OFF.
    if (latest.SensorError) client.Publish(m_topics.Error(), OnOff(*latest.SensorError), true);
    if (latest.Alarm) client.Publish(m_topics.Alarm(), OnOff(*latest.Alarm), true);
}

}  // namespace qm52::feeds
