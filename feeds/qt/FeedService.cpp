// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/qt/FeedService.h"

#include <QtGlobal>
#include <chrono>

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

void Log(const QString& problem) { qWarning("QM52 feeds: %s", qPrintable(problem)); }

double SecondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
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
        m_metrics.reset();
        return rejected;
    }
    if (wanted == m_applied.Prometheus && m_metrics) return {};
    m_applied.Prometheus = wanted;
    m_metrics.reset();  // frees the port before a new listen on it
    auto server = std::make_unique<MetricsServer>();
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
    if (wanted == m_applied.Mqtt && m_mqttReady == usable) return rejected;
    m_applied.Mqtt = wanted;
    m_publisher.reset();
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
    m_mqttReady = true;
    StartPublisher();
    return {};
}

void FeedService::StartPublisher() {
    m_publisher.reset();  // the old sensor's connection says "offline" as it ends
    m_reportedMqttError.clear();
    const std::optional<SensorName>& sensor = m_snapshot.Sensor;
    if (!m_mqttReady || !sensor) return;
    const std::string& prefix = m_applied.Mqtt.Prefix;
    std::optional<SensorTopics> retired;
    if (m_published && m_published->Serial != sensor->Serial)
        retired.emplace(prefix, m_published->Serial, m_published->Type, ExpireAfterSeconds());
    m_publisher = std::make_unique<MqttPublisher>(
        m_applied.Mqtt, SensorTopics(prefix, sensor->Serial, sensor->Type, ExpireAfterSeconds()),
        m_password, std::move(retired));
    m_published = sensor;
    m_publisher->Publish(m_snapshot);
}

void FeedService::Refresh(const ReadingState& state) {
    const std::optional<SensorName> before = m_snapshot.Sensor;
    m_snapshot = m_truth.Update(state, SecondsSince1970());
    if (m_metrics) m_metrics->SetText(MetricsText(m_snapshot));
    if (m_snapshot.Sensor != before) {
        StartPublisher();  // a new sensor gets its own topics, none gets no publisher
        return;
    }
    if (!m_publisher) return;
    m_publisher->Publish(m_snapshot);
    ReportMqttError();
}

void FeedService::ReportMqttError() {
    const std::string error = m_publisher->LastError();
    if (error == m_reportedMqttError) return;
    m_reportedMqttError = error;
    if (!error.empty()) Log(QStringLiteral("MQTT: %1").arg(QString::fromStdString(error)));
}

int FeedService::ExpireAfterSeconds() const {
    return static_cast<int>(ExpireAfterCycles * m_cyclePeriodMs() / MsPerSecond);
}

quint16 FeedService::MetricsPort() const { return m_metrics ? m_metrics->Port() : 0; }

}  // namespace qm52::feeds
