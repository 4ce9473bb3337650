// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/qt/FeedService.h"

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <vector>

#include "feeds/FeedRules.h"
#include "feeds/MetricsText.h"
#include "feeds/PasswordFile.h"
#include "feeds/qt/MetricsServer.h"
#include "feeds/qt/MqttPublisher.h"

namespace qm52::feeds {

namespace {

// Home Assistant's expire_after: a few cycles without a new value mean the program is gone.
constexpr std::uint32_t ExpireAfterCycles = 5;
constexpr std::uint32_t MsPerSecond = 1000;

// The problem goes in as an argument, not as the format, so a percent sign in a path or error text
// is printed as it is.
void Log(const QString& problem) { qWarning("QM52 feeds: %s", qPrintable(problem)); }

// Wall clock time with a fractional part; it can jump when the system clock is set.
double SecondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The sensors MQTT publishes: every sensor of the bus, else the one sensor of the snapshot.
std::vector<SensorFeed> FedSensors(const FeedSnapshot& snapshot) {
    if (!snapshot.Sensors.empty()) return snapshot.Sensors;
    if (!snapshot.Sensor) return {};
    SensorFeed only;
    only.Sensor = *snapshot.Sensor;
    // Marks the lone sensor as the one with the alarm entity and makes SyncPublishers send it the
    // whole snapshot.
    only.Shown = true;
    return {only};
}

QStringList Rejections(const FeedSettings& settings, bool mqtt, const QString& consequence) {
    QStringList problems;
    for (const std::string& message : RejectionMessages(settings, mqtt))
        problems += QString::fromStdString(message) + QLatin1Char(' ') + consequence;
    return problems;
}

}  // namespace

FeedService::FeedService(const FeedSettings& settings, std::function<std::uint32_t()> cyclePeriodMs)
    : m_settings(settings), m_cyclePeriodMs(std::move(cyclePeriodMs)) {}

// Defined here, where MetricsServer and MqttPublisher are complete types; the header only declares
// them, and unique_ptr needs the full type to delete one.
FeedService::~FeedService() = default;

QStringList FeedService::Apply() {
    m_problems = ApplyMetrics();
    m_problems += ApplyMqtt();
    for (const QString& problem : m_problems) Log(problem);
    return m_problems;
}

QStringList FeedService::ApplyMetrics() {
    const PrometheusSettings& wanted = m_settings.Prometheus;
    if (!wanted.Enabled) {
        m_metrics.reset();
        m_applied.Prometheus = wanted;
        return {};
    }
    const QStringList rejected =
        Rejections(m_settings, false, QStringLiteral("The Prometheus endpoint stays off."));
    if (!rejected.isEmpty()) {
        // m_applied keeps its old value here, but with m_metrics empty the next Apply cannot
        // mistake the endpoint for a running one.
        m_metrics.reset();
        return rejected;
    }
    // Unchanged settings leave a running endpoint alone. The test of m_metrics lets a listen that
    // failed earlier, say on a busy port, be tried again with the same settings.
    if (wanted == m_applied.Prometheus && m_metrics) return {};
    m_applied.Prometheus = wanted;
    m_metrics.reset();  // frees the port before a new listen on it
    auto server = std::make_unique<MetricsServer>();
    // Set before listening, so that even the first request is answered from the current snapshot.
    server->SetText(MetricsText(m_snapshot));
    QString error;
    if (!server->Listen(QString::fromStdString(wanted.Address), wanted.Port, error))
        return {QStringLiteral("Prometheus endpoint: %1").arg(error)};
    m_metrics = std::move(server);
    return {};
}

QStringList FeedService::ApplyMqtt() {
    const MqttSettings& wanted = m_settings.Mqtt;
    const QStringList rejected =
        wanted.Enabled ? Rejections(m_settings, true, QStringLiteral("MQTT stays off."))
                       : QStringList();
    const bool usable = wanted.Enabled && rejected.isEmpty();
    // Nothing restarts while the settings and the readiness are unchanged. After a refused
    // password file m_mqttReady is false while usable is true, so the next Apply reads the file
    // again.
    if (wanted == m_applied.Mqtt && m_mqttReady == usable) return rejected;
    m_applied.Mqtt = wanted;
    // Everything is torn down before the steps that can fail, so each early return below leaves
    // MQTT off.
    m_publishers.clear();
    m_password.reset();
    m_mqttReady = false;
    if (!usable) return rejected;
    if (!wanted.PasswordFile.empty()) {
        if (wanted.User.empty())
            return {QStringLiteral("MQTT: a password file needs a user name; MQTT stays off.")};
        PasswordRead read = ReadPasswordFile(wanted.PasswordFile);
        if (!read.Ok)
            return {
                QStringLiteral("MQTT: %1 MQTT stays off.").arg(QString::fromStdString(read.Error))};
        m_password = std::move(read.Password);
    }
    // Must come before the call below, which creates no publisher while this is false.
    m_mqttReady = true;
    SyncPublishers(true);
    return {};
}

// Takes the prefix from m_applied, not from m_settings, which may already hold edits that Apply
// has not taken over. Throws std::invalid_argument if the prefix or serial is unusable.
SensorTopics FeedService::TopicsOf(const SensorFeed& sensor) const {
    return SensorTopics(m_applied.Mqtt.Prefix, sensor.Sensor.Serial, sensor.Sensor.Type,
                        ExpireAfterSeconds(), sensor.Name, sensor.Shown);
}

// Brings m_publishers in line with the snapshot: drops those whose sensor is gone, creates missing
// ones, announces changed topics again and passes on the values. It runs at every Refresh, so
// unchanged sensors keep their connection.
void FeedService::SyncPublishers(bool restart) {
    if (restart) {
        m_publishers.clear();  // each connection says "offline" as it ends
        // Forgotten so that the same error is logged again if the new connections meet it too.
        m_reportedMqttError.clear();
    }
    if (!m_mqttReady) {
        m_publishers.clear();
        return;
    }
    const std::vector<SensorFeed> sensors = FedSensors(m_snapshot);
    const auto fed = [&sensors](const std::string& serial) {
        return std::any_of(sensors.begin(), sensors.end(),
                           [&serial](const SensorFeed& s) { return s.Sensor.Serial == serial; });
    };
    std::erase_if(m_publishers, [&fed](const auto& entry) { return !fed(entry.first); });
    // The discovery of a sensor no longer on the bus is removed once others take its place;
    // with none left (a stop, the demonstration) it stays, shown unavailable.
    std::vector<SensorTopics> retired;
    if (!sensors.empty()) {
        // With A and B announced and B and C on the bus, A moves to retired, B stays and C is
        // added further down. erase returns the next entry, so only the kept ones advance the
        // iterator.
        for (auto it = m_announced.begin(); it != m_announced.end();) {
            if (fed(it->first)) {
                ++it;
                continue;
            }
            retired.push_back(it->second);
            it = m_announced.erase(it);
        }
    }
    for (const SensorFeed& sensor : sensors) {
        const std::string& serial = sensor.Sensor.Serial;
        SensorTopics topics = TopicsOf(sensor);
        // For a new serial operator[] inserts an empty pointer, which the next test takes as the
        // sign to create the publisher.
        std::unique_ptr<MqttPublisher>& publisher = m_publishers[serial];
        if (!publisher) {
            publisher = std::make_unique<MqttPublisher>(m_applied.Mqtt, topics, m_password);
        } else if (!(publisher->Topics() == topics)) {
            publisher->Announce(topics);  // renamed, or the alarm moved to another sensor
        }
        // SensorTopics has no default constructor, so operator[] cannot be used on this map. The
        // move is the last use of topics.
        m_announced.insert_or_assign(serial, std::move(topics));
        if (sensor.Shown)
            publisher->Publish(m_snapshot);
        else
            publisher->Publish(sensor, m_snapshot.Readings);
    }
    // A removed sensor's own publisher is already gone, so the first remaining one does this for
    // it.
    if (!retired.empty() && !m_publishers.empty())
        m_publishers.begin()->second->Retire(std::move(retired));
}

void FeedService::Refresh(const ReadingState& state) {
    // The snapshot has to be renewed first, since the endpoint's text and the publishers are both
    // fed from it.
    m_snapshot = m_truth.Update(state, SecondsSince1970());
    if (m_metrics) m_metrics->SetText(MetricsText(m_snapshot));
    SyncPublishers(false);
    ReportMqttError();
}

// Asks only the first publisher; all of them are created with the same broker settings. A cleared
// error is remembered too, so an error that returns after a recovery is logged again.
void FeedService::ReportMqttError() {
    if (m_publishers.empty()) return;
    const std::string error = m_publishers.begin()->second->LastError();
    if (error == m_reportedMqttError) return;
    m_reportedMqttError = error;
    if (!error.empty()) Log(QStringLiteral("MQTT: %1").arg(QString::fromStdString(error)));
}

// Multiplies before dividing to lose less to rounding: a 2500 ms cycle gives 12500 / 1000 = 12
// seconds. The result is part of SensorTopics, so a changed cycle period makes the topics compare
// unequal and the sensor is announced again.
int FeedService::ExpireAfterSeconds() const {
    return static_cast<int>(ExpireAfterCycles * m_cyclePeriodMs() / MsPerSecond);
}

quint16 FeedService::MetricsPort() const { return m_metrics ? m_metrics->Port() : 0; }

}  // namespace qm52::feeds
