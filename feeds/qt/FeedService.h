// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds while the program runs: starts, restarts and stops the Prometheus endpoint and
// the MQTT publisher to match the feeds' settings, and passes them each state the window
// draws. GUI thread only (the servers' threads get copies); nothing here waits for a network.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "feeds/FeedSettings.h"
#include "feeds/FeedSnapshot.h"
#include "feeds/FeedTruth.h"
#include "feeds/MqttMessages.h"

namespace qm52::feeds {

class MetricsServer;
class MqttPublisher;

class FeedService {
  public:
    // settings: what Apply makes the feeds match; they outlive the service. cyclePeriodMs: how
    // long a sampling cycle lasts now; a value unrenewed for a few of them expires in Home
    // Assistant.
    FeedService(const FeedSettings& settings, std::function<std::uint32_t()> cyclePeriodMs);
    ~FeedService();
    FeedService(const FeedService&) = delete;
    FeedService& operator=(const FeedService&) = delete;

    // Makes the running feeds match the settings. Returns what keeps a feed off, one sentence
    // each, for the dialog; the same goes to standard error.
    QStringList Apply();

    // What kept a feed off at the last Apply.
    const QStringList& Problems() const { return m_problems; }

    // One state of the program, as the window has just drawn it: the endpoint serves it from
    // now on and MQTT gets what changed. Cheap when nothing changed.
    void Refresh(const ReadingState& state);

    // What the feeds tell now.
    const FeedSnapshot& Snapshot() const { return m_snapshot; }

    // The port the endpoint listens on, 0 when it is off.
    quint16 MetricsPort() const;

  private:
    QStringList ApplyMetrics();
    QStringList ApplyMqtt();
    // A publisher for each sensor of the snapshot when MQTT is ready, none otherwise; restart
    // ends the running ones first. A sensor gone from the list loses its publisher (its
    // availability goes offline) and, when other sensors remain, its discovery.
    void SyncPublishers(bool restart);
    SensorTopics TopicsOf(const SensorFeed& sensor) const;
    void ReportMqttError();
    int ExpireAfterSeconds() const;

    const FeedSettings& m_settings;
    std::function<std::uint32_t()> m_cyclePeriodMs;
    FeedTruth m_truth;
    FeedSnapshot m_snapshot;
    FeedSettings m_applied;  // what runs now
    QStringList m_problems;
    std::unique_ptr<MetricsServer> m_metrics;
    std::map<std::string, std::unique_ptr<MqttPublisher>> m_publishers;  // by identity
    std::map<std::string, SensorTopics> m_announced;  // whose discovery the broker holds
    bool m_mqttReady = false;               // MQTT on and its settings and password usable
    std::optional<std::string> m_password;  // read when MQTT was applied
    std::string m_reportedMqttError;        // logged once, not every cycle
};

}  // namespace qm52::feeds
