/*
 * Settings reach the feeds through Apply, which rebuilds only a feed whose settings changed or
 * whose last start failed. Readings reach them through Refresh, which follows the current sensor
 * first and then takes the newest sample from the shared measuring state. The MQTT publisher is
 * pushed to from Refresh and exists only while MQTT is ready and a sensor is known; the metrics
 * server instead pulls a Snapshot through a callback. Both share the last valid temperature, which
 * is dropped when the sensor changes.
 */
#include "feeds/FeedService.h"

#include <QtGlobal>

#include "bus/SensorIdentity.h"
#include "feeds/MetricsServer.h"
#include "feeds/MetricsText.h"
#include "feeds/MqttPublisher.h"
#include "feeds/PasswordFile.h"
#include "measure/ProgramState.h"
#include "measure/SamplingCycle.h"

namespace qm52::feeds {

namespace {

void Log(const QString& problem) { qWarning("QM52 feeds: %s", qPrintable(problem)); }

bool Measuring() {
    const std::uint8_t state = measure::ProcessState.load();
    return state == measure::ProcessStarting || state == measure::ProcessRunning;
}

}  // namespace

FeedService::FeedService(std::function<bool()> alarmOn) : m_alarmOn(std::move(alarmOn)) {}

// Defined here because the header only declares MetricsServer and MqttPublisher, and unique_ptr
// needs the complete types to delete them.
FeedService::~FeedService() = default;

std::optional<FeedService::Identity> FeedService::CurrentIdentity() {
    if (!measure::SensorFound.load()) return std::nullopt;
    return Identity{bus::SensorTypeName(measure::SensorType.load()),
                    SerialText(measure::SerialHigh, measure::SerialLow)};
}

QStringList FeedService::Apply() {
    QStringList problems = ApplyMetrics();
    problems += ApplyMqtt();
    for (const QString& problem : problems) Log(problem);
    return problems;
}

QStringList FeedService::ApplyMetrics() {
    const PrometheusSettings& wanted = Feeds.Prometheus;
    // The second test catches a failed Listen: the settings are equal but no server exists, so
    // another Apply tries again.
    if (wanted == m_applied.Prometheus && (m_metrics != nullptr) == wanted.Enabled) return {};
    m_applied.Prometheus = wanted;
    m_metrics.reset();  // frees the port before a new listen on it
    if (!wanted.Enabled) return {};
    auto server = std::make_unique<MetricsServer>([this] { return MetricsText(Snapshot()); });
    QString error;
    if (!server->Listen(QString::fromStdString(wanted.Address), wanted.Port, error))
        return {QStringLiteral("Prometheus endpoint: %1").arg(error)};
    m_metrics = std::move(server);
    return {};
}

QStringList FeedService::ApplyMqtt() {
    const MqttSettings& wanted = Feeds.Mqtt;
    // After a refused password file m_mqttReady is still false, so applying the same settings
    // reads the file again; once MQTT is ready, equal settings do not.
    if (wanted == m_applied.Mqtt && m_mqttReady == wanted.Enabled) return {};
    m_applied.Mqtt = wanted;
    m_publisher.reset();
    m_password.reset();
    m_mqttReady = false;
    if (!wanted.Enabled) return {};
    if (!wanted.PasswordFile.empty()) {
        if (wanted.User.empty())
            return {QStringLiteral("MQTT: a password file needs a user name; MQTT stays off.")};
        PasswordRead read = ReadPasswordFile(wanted.PasswordFile);
        if (!read.Ok)
            return {
                QStringLiteral("MQTT: %1 MQTT stays off.").arg(QString::fromStdString(read.Error))};
        m_password = std::move(read.Password);
    }
    // This must be set before StartPublisher, which makes no publisher without it.
    m_mqttReady = true;
    StartPublisher();
    return {};
}

void FeedService::StartPublisher() {
    m_publisher.reset();
    m_reportedMqttError.clear();
    // MQTT may become ready before a sensor is found or after; whichever comes second creates the
    // publisher.
    if (!m_mqttReady || !m_identity) return;
    m_publisher = std::make_unique<MqttPublisher>(
        m_applied.Mqtt, SensorTopics(m_applied.Mqtt.Prefix, m_identity->Serial, m_identity->Type),
        m_password);
}

void FeedService::FollowIdentity() {
    const std::optional<Identity> identity = CurrentIdentity();
    if (identity == m_identity) return;
    m_identity = identity;
    m_temperature.reset();  // it was another sensor's
    StartPublisher();
}

void FeedService::Refresh() {
    FollowIdentity();
    const std::uint64_t readings = measure::ReadingCount.load();
    const bool newCycle = readings != m_seenReadings;
    // Stored even if the reading turns out unusable, so that one cycle is never taken twice.
    m_seenReadings = readings;
    if (newCycle && m_identity && !measure::SensorError.load()) {
        const measure::Temp t = measure::Samples.Modify([](measure::SampleHistory& s) {
            return s.SampleCount > 0 ? s.History[0].Reading : measure::InvalidTemp;
        });
        if (!measure::IsFailedReading(t)) {
            m_temperature = static_cast<double>(t);
            if (m_publisher) m_publisher->PublishTemperature(*m_temperature);
        }
    }
    if (!m_publisher) return;
    // States go out on every call, not only after a new cycle, so an alarm change or a stop is
    // passed on too.
    m_publisher->PublishStates(measure::SensorError.load(), m_alarmOn());
    const std::string error = m_publisher->LastError();
    // An error that clears and returns is logged again, because the empty text in between is
    // remembered as well.
    if (error != m_reportedMqttError) {
        m_reportedMqttError = error;
        if (!error.empty()) Log(QStringLiteral("MQTT: %1").arg(QString::fromStdString(error)));
    }
}

FeedSnapshot FeedService::Snapshot() const {
    FeedSnapshot s;
    const std::optional<Identity> identity = CurrentIdentity();
    if (identity) {
        s.SensorType = identity->Type;
        s.Serial = identity->Serial;
        // Until Refresh has followed a change of sensor, m_temperature belongs to the old one and
        // is left out.
        if (identity == m_identity) s.Temperature = m_temperature;
    }
    s.SensorError = measure::SensorError.load();
    s.Alarm = m_alarmOn();
    s.Measuring = Measuring();
    s.LowLevel = static_cast<double>(measure::LoL.Load());
    s.HighLevel = static_cast<double>(measure::HiL.Load());
    s.Readings = measure::ReadingCount.load();
    s.FailedReadings = measure::FailedReadingCount.load();
    s.Reconnects = measure::Reconnects.load();
    return s;
}

quint16 FeedService::MetricsPort() const { return m_metrics ? m_metrics->Port() : 0; }

}  // namespace qm52::feeds
