// SPDX-License-Identifier: GPL-3.0-or-later
// One connection to an MQTT broker through libmosquitto, kept up by a thread of its own:
// it connects, reconnects after a loss with a growing pause, and never makes a caller wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct mosquitto;

namespace qm52::feeds {

struct MqttConnection {
    std::string Host;
    std::uint16_t Port = 0;
    std::string ClientId;
    std::string User;                     // empty: no user name
    std::optional<std::string> Password;  // only with a user name
    std::string WillTopic;                // the broker publishes WillPayload there on a loss
    std::string WillPayload;
};

inline constexpr std::chrono::seconds FirstReconnectPause{1};
inline constexpr std::chrono::seconds LongestReconnectPause{4};

class MqttClient {
  public:
    using ConnectedHandler = std::function<void(MqttClient&)>;

    // Starts the connection thread at once. onConnected runs on that thread after each
    // accepted connection, before anything else is sent; it may call Publish.
    MqttClient(MqttConnection connection, ConnectedHandler onConnected);
    // Publishes finalTopic/finalPayload (retained) when connected, disconnects cleanly and
    // ends the thread; waits at most about half a second for the broker.
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Queues a message for the connection thread and returns at once. While there is no
    // connection the message is dropped and the result is false.
    bool Publish(const std::string& topic, const std::string& payload, bool retained, int qos = 0);

    bool Connected() const { return m_connected.load(); }
    // The last connection problem, for the log; empty when none.
    std::string LastError() const;

  private:
    static void OnConnect(mosquitto* client, void* self, int result);
    static void OnDisconnect(mosquitto* client, void* self, int result);
    void Run();
    void Disconnect();
    void SetError(const std::string& error);
    // Sleeps for pause unless the client is being destroyed; false then.
    bool Pause(std::chrono::seconds pause);

    MqttConnection m_connection;
    ConnectedHandler m_onConnected;
    mosquitto* m_client = nullptr;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;  // guards m_error and the pauses' wake-up
    std::condition_variable m_wake;
    std::string m_error;
    std::thread m_thread;  // last: starts when everything above is ready
};

}  // namespace qm52::feeds
