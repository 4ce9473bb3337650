// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/qt/MqttPublisher.h"

#include <unistd.h>

#include <utility>

namespace qm52::feeds {

namespace {

constexpr int AvailabilityQos = 1;

const char* OnOff(bool value) { return value ? OnPayload : OffPayload; }

}  // namespace

MqttPublisher::MqttPublisher(const MqttSettings& settings, SensorTopics topics,
                             std::optional<std::string> password,
                             std::optional<SensorTopics> retired)
    : m_topics(std::move(topics)) {
    if (retired) m_retired.push_back(std::move(*retired));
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
    Latest next;
    next.Online = online;
    next.Temperature = online ? std::optional(NumberText(*s.Temperature)) : std::nullopt;
    next.ReadingTime = online ? s.LastReadingTime : std::nullopt;
    next.SensorError = s.SensorError;
    next.Alarm = s.Alarm;
    next.Readings = s.Readings;
    PublishLatest(next);
}

void MqttPublisher::Publish(const SensorFeed& sensor, std::uint64_t readings) {
    const bool online = sensor.Temperature.has_value();
    Latest next;
    next.Online = online;
    next.Temperature = online ? std::optional(NumberText(*sensor.Temperature)) : std::nullopt;
    next.ReadingTime = online ? sensor.LastReadingTime : std::nullopt;
    next.SensorError = sensor.Error;
    next.Readings = readings;
    PublishLatest(next);
}

void MqttPublisher::PublishLatest(Latest next) {
    // Under the lock, so that a connection made meanwhile cannot send an older state after
    // this one.
    std::lock_guard lock(m_mutex);
    const Latest before = std::exchange(m_latest, std::move(next));
    const bool online = m_latest.Online;
    // Offline before anything else, online only after the value it vouches for.
    if (before.Online && !online) PublishAvailability(*m_client, false);
    if (m_latest.Temperature && m_latest.ReadingTime != before.ReadingTime)
        m_client->Publish(m_topics.Temperature(), *m_latest.Temperature, true);
    if (!before.Online && online) PublishAvailability(*m_client, true);
    // The error entity has no availability (it must show exactly when there is no reading),
    // so it is renewed every cycle and expires when the program stops sending it.
    if (before.SensorError != m_latest.SensorError || before.Readings != m_latest.Readings)
        m_client->Publish(m_topics.Error(), OnOff(m_latest.SensorError.value_or(false)), true);
    if (m_latest.Alarm && before.Alarm != m_latest.Alarm)
        m_client->Publish(m_topics.Alarm(), OnOff(*m_latest.Alarm), true);
}

void MqttPublisher::Announce(SensorTopics topics) {
    std::lock_guard lock(m_mutex);
    m_topics = std::move(topics);
    for (const MqttMessage& message : m_topics.Discovery())
        m_client->Publish(message.Topic, message.Payload, true);
}

void MqttPublisher::Retire(std::vector<SensorTopics> retired) {
    std::lock_guard lock(m_mutex);
    m_retired.insert(m_retired.end(), retired.begin(), retired.end());
    PublishRetired(*m_client);
}

void MqttPublisher::PublishRetired(MqttClient& client) {
    for (const SensorTopics& topics : m_retired)
        for (const MqttMessage& message : topics.ClearedDiscovery())
            client.Publish(message.Topic, message.Payload, true);
}

SensorTopics MqttPublisher::Topics() const {
    std::lock_guard lock(m_mutex);
    return m_topics;
}

void MqttPublisher::PublishAvailability(MqttClient& client, bool online) {
    client.Publish(m_topics.Availability(), online ? OnlinePayload : OfflinePayload, true,
                   AvailabilityQos);
}

void MqttPublisher::OnConnected(MqttClient& client) {
    std::lock_guard lock(m_mutex);
    PublishRetired(client);
    for (const MqttMessage& message : m_topics.Discovery())
        client.Publish(message.Topic, message.Payload, true);
    // What was dropped while the connection was gone goes out now, the value before the
    // availability that vouches for it.
    if (m_latest.Temperature) client.Publish(m_topics.Temperature(), *m_latest.Temperature, true);
    if (m_latest.SensorError) client.Publish(m_topics.Error(), OnOff(*m_latest.SensorError), true);
    if (m_latest.Alarm) client.Publish(m_topics.Alarm(), OnOff(*m_latest.Alarm), true);
    PublishAvailability(client, m_latest.Online);
}

}  // namespace qm52::feeds
