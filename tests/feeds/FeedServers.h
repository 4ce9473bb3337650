// SPDX-License-Identifier: GPL-3.0-or-later
// The real servers of the feed tests on loopback: a mosquitto broker, a Prometheus server,
// a recording MQTT subscriber and a plain HTTP request, each bounded in time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace qm52::test {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t FreePort();

// True once something accepts connections on 127.0.0.1:port.
bool Accepts(std::uint16_t port);

struct HttpAnswer {
    int Status = 0;  // 0: no answer
    std::string Body;
};

// One HTTP/1.0 request to address:port.
HttpAnswer HttpRequest(const std::string& address, std::uint16_t port, const std::string& method,
                       const std::string& target);

// A raw TCP connection to 127.0.0.1:port, for clients that misbehave on purpose; from
// another loopback address (127.0.0.2) when one is given, as a second host.
class TcpClient {
  public:
    explicit TcpClient(std::uint16_t port, const std::string& from = {});
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;
    bool Connected() const { return m_connected; }
    // False when the server has closed its end for writing (or reset it).
    bool Send(const std::string& data);
    // Sends as much of data as the server takes within timeout, reading nothing; true when
    // all of it went.
    bool SendFor(const std::string& data, std::chrono::milliseconds timeout);
    // What arrives within timeout (0: what is there now); stops early once the server has
    // closed.
    std::string Receive(std::chrono::milliseconds timeout);
    // Receives until the server closes; true when that happened within timeout.
    bool ClosedWithin(std::chrono::milliseconds timeout);
    bool Closed() const { return m_closed; }

  private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
};

// A listening socket on 127.0.0.1:port that answers nothing and counts who connected.
class SilentListener {
  public:
    explicit SilentListener(std::uint16_t port);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool Listening() const { return m_fd >= 0; }
    std::uint16_t Port() const { return m_port; }
    // Takes every connection made so far and returns how many there have been.
    int Connections();

  private:
    std::uint16_t m_port;
    int m_fd = -1;
    int m_connections = 0;
};

// mosquitto listening on 127.0.0.1:port with anonymous access and no persistence.
class Broker {
  public:
    Broker(const std::string& folder, std::uint16_t port);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;
    void Start();  // returns when it accepts connections
    void Stop();
    std::uint16_t Port() const { return m_port; }

  private:
    std::string m_config;
    std::uint16_t m_port;
    pid_t m_pid = -1;
};

// Prometheus scraping 127.0.0.1:target/metrics every second.
class PrometheusServer {
  public:
    PrometheusServer(const std::string& folder, std::uint16_t target);
    ~PrometheusServer();
    PrometheusServer(const PrometheusServer&) = delete;
    PrometheusServer& operator=(const PrometheusServer&) = delete;
    // The value of the first sample of an instant query, when there is one.
    std::optional<std::string> Query(const std::string& expression) const;

  private:
    std::uint16_t m_port;
    pid_t m_pid = -1;
};

struct ReceivedMessage {
    std::string Topic;
    std::string Payload;
    bool Retained = false;
};

// A subscriber to every topic of a broker; it reconnects by itself.
class MqttRecorder {
  public:
    explicit MqttRecorder(std::uint16_t port);
    ~MqttRecorder();
    MqttRecorder(const MqttRecorder&) = delete;
    MqttRecorder& operator=(const MqttRecorder&) = delete;

    // Waits until a message on a topic ending in suffix carries payload (any payload when
    // empty); returns it.
    std::optional<ReceivedMessage> WaitFor(const std::string& suffix, const std::string& payload,
                                           std::chrono::milliseconds timeout) const;
    void Clear();
    std::vector<ReceivedMessage> Messages() const;

  private:
    static void OnConnect(mosquitto* client, void* self, int result);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);

    mosquitto* m_client = nullptr;
    mutable std::mutex m_mutex;
    std::vector<ReceivedMessage> m_messages;
};

}  // namespace qm52::test
