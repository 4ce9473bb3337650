// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/qt/MqttPublisher.h"

#include <unistd.h>

namespace qm52::feeds {

namespace {

constexpr int AvailabilityQos = 1;

const char* OnOff(bool value) { return value ? OnPayload : OffPayload; }

}  // namespace

MqttPublisher::MqttPublisher(const MqttSettings& settings, SensorTopics topics,
                             std::optional<std::string> password,
                             std::optional<SensorTopics> retired)
    : m_topics(std::move(topics)), m_retired(std::move(retired)) {
    MqttConnection connection;
    connection.Host = settings.Host;
    connection.Port = settings.Port;
    // Unique per sensor and process, so a second program on another machine never takes
    // this connection over.
    connection.ClientId = "qm52-" + m_topics.Serial() + "-" + std::to_string(::getpid());
    connection.User = settings.User;
    connection.Password = std::move(password);
    connection.WillTopic = m_topics.Availability();
    connection.WillPayload = OfflinePayload;
    m_client = std::make_unique<MqttClient>(std::move(connection),
                                            [this](MqttClient& client) { OnConnected(client); });
}

void MqttPublisher::Publish(const FeedSnapshot& s) {
    const bool online = s.Temperature.has_value();
    // Under the lock, so that a connection made meanwhile cannot send an older state after
    // this one.
    std::lock_guard lock(m_mutex);
    const Latest before = m_latest;
    m_latest.Online = online;
    m_latest.Temperature = online ? std::optional(NumberText(*s.Temperature)) : std::nullopt;
    m_latest.ReadingTime = online ? s.LastReadingTime : std::nullopt;
    m_latest.SensorError = s.SensorError;
    m_latest.Alarm = s.Alarm;
    m_latest.Readings = s.Readings;
    // Offline before anything else, online only after the value it vouches for.
    if (before.Online && !online) PublishAvailability(*m_client, false);
    if (m_latest.Temperature && m_latest.ReadingTime != before.ReadingTime)
        m_client->Publish(m_topics.Temperature(), *m_latest.Temperature, true);
    if (!before.Online && online) PublishAvailability(*m_client, true);
    // The error entity has no availability (it must show exactly when there is no reading),
    // so it is renewed every cycle and expires when the program stops sending it.
    if (before.SensorError != s.SensorError || before.Readings != s.Readings)
        m_client->Publish(m_topics.Error(), OnOff(s.SensorError), true);
    if (before.Alarm != s.Alarm) m_client->Publish(m_topics.Alarm(), OnOff(s.Alarm), true);
}

void MqttPublisher::PublishAvailability(MqttClient& client, bool online) {
    client.Publish(m_topics.Availability(), online ? OnlinePayload : OfflinePayload, true,
                   AvailabilityQos);
}

void MqttPublisher::OnConnected(MqttClient& client) {
    if (m_retired) {
        for (const MqttMessage& message : m_retired->ClearedDiscovery())
            client.Publish(message.Topic, message.Payload, true);
    }
    for (const MqttMessage& message : m_topics.Discovery())
        client.Publish(message.Topic, message.Payload, true);
    // What was dropped while the connection was gone goes out now, the value before the
    // availability that vouches for it.
    std::lock_guard lock(m_mutex);
    if (m_latest.Temperature) client.Publish(m_topics.Temperature(), *m_latest.Temperature, true);
    if (m_latest.SensorError) client.Publish(m_topics.Error(), OnOff(*m_latest.SensorError), true);
    if (m_latest.Alarm) client.Publish(m_topics.Alarm(), OnOff(*m_latest.Alarm), true);
    PublishAvailability(client, m_latest.Online);
}

}  // namespace qm52::feeds
