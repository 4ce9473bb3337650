// The feeds while the program runs: starts, restarts and stops the Prometheus endpoint and
// the MQTT publisher to match feeds::Feeds, and hands them each completed sampling cycle.
// GUI thread only; the sampling thread never waits for a feed.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "feeds/FeedSettings.h"
#include "feeds/FeedSnapshot.h"

namespace qm52::feeds {

class MetricsServer;
class MqttPublisher;

class FeedService {
  public:
    // alarmOn tells whether the window's alarm is on.
    explicit FeedService(std::function<bool()> alarmOn);
    ~FeedService();
    FeedService(const FeedService&) = delete;
    FeedService& operator=(const FeedService&) = delete;

    // Makes the running feeds match feeds::Feeds. Returns what could not be started, one
    // sentence each, for the dialog; the same goes to standard error.
    QStringList Apply();

    // After a sampling cycle has been shown, and after Stop: takes a new valid reading and
    // passes changed states on. Cheap when nothing changed.
    void Refresh();

    // What the endpoint serves now.
    FeedSnapshot Snapshot() const;

    // The port the endpoint listens on, 0 when it is off.
    quint16 MetricsPort() const;

  private:
    // The sensor the state names now: nothing in the demonstration or before a search.
    struct Identity {
        std::string Type;
        std::string Serial;
        bool operator==(const Identity&) const = default;
    };
    static std::optional<Identity> CurrentIdentity();
    QStringList ApplyMetrics();
    QStringList ApplyMqtt();
    // A publisher for the current sensor when MQTT is ready; none otherwise.
    void StartPublisher();
    // A new sensor: its own topics, and no reading of the old one shown as its own.
    void FollowIdentity();

    std::function<bool()> m_alarmOn;
    std::optional<Identity> m_identity;   // whose reading m_temperature is
    std::optional<double> m_temperature;  // the last valid reading of that sensor
    std::uint64_t m_seenReadings = 0;     // ReadingCount when last refreshed
    FeedSettings m_applied;               // what runs now
    std::unique_ptr<MetricsServer> m_metrics;
    std::unique_ptr<MqttPublisher> m_publisher;
    bool m_mqttReady = false;               // MQTT on and its password file accepted
    std::optional<std::string> m_password;  // read when MQTT was applied
    std::string m_reportedMqttError;        // logged once, not every cycle
};

}  // namespace qm52::feeds
