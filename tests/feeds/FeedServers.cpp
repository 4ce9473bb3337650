// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/feeds/FeedServers.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/e2e/E2eSupport.h"

namespace qm52::test {

namespace {

using namespace std::chrono_literals;

// Runs mosquitto and Prometheus as child processes for tests and offers small loopback clients to
// drive and observe them. FreePort picks a port, a server's constructor writes its configuration
// and spawns it, and Accepts is polled until the port takes connections; EndProcess later stops
// and reaps the child. PrometheusServer::Query goes through HttpRequest, while the TCP client and
// listener work on sockets from LoopbackSocket. MqttRecorder is filled on the MQTT library's
// thread and read by the test's, so its message list is shared under a mutex.
constexpr auto ServerStartTimeout = 20s;
constexpr int HttpTimeoutMs = 5000;

// Fills in address and returns an unconnected socket that the caller must close. Port 0 leaves the
// choice to bind, and SOCK_CLOEXEC keeps the descriptor out of the servers spawned later.
int LoopbackSocket(std::uint16_t port, sockaddr_in& address) {
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

const std::string HeaderEnd = "\r\n\r\n";
// In lower case because ResponseComplete lowers the headers before searching; the leading line
// break keeps the match from starting inside a longer field name.
const std::string ContentLengthField = "\r\ncontent-length:";

// Without a Content-Length the answer never counts as complete, so HttpRequest reads on until the
// server closes or a wait times out.
bool ResponseComplete(const std::string& response) {
    const std::size_t bodyStart = response.find(HeaderEnd);
    if (bodyStart == std::string::npos) return false;
    std::string headers = response.substr(0, bodyStart);
    for (char& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t field = headers.find(ContentLengthField);
    if (field == std::string::npos) return false;
    const std::size_t length =
        std::strtoul(headers.c_str() + field + ContentLengthField.size(), nullptr, 10);
    // With 60 bytes of headers, the 4-byte separator and a length of 5, this becomes true at 69
    // bytes.
    return response.size() - bodyStart - HeaderEnd.size() >= length;
}

// A pid of 0 or less must not reach kill, where it would address a whole group of processes.
// Resetting the caller's pid to -1 makes a second call do nothing, as when a Broker is stopped and
// then destroyed.
void EndProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // A successful waitpid also reaps the child, after which its pid may be reused, so SIGKILL is
    // sent only when the wait has failed.
    if (!WaitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 10s)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

}  // namespace

// Binding to port 0 makes the kernel choose, and getsockname reads the choice back. The socket is
// closed before returning so that a server can bind the port; nothing reserves it in between.
std::uint16_t FreePort() {
    sockaddr_in address{};
    const int fd = LoopbackSocket(0, address);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Makes a real connection and drops it at once, so the server sees a brief client that sends
// nothing, and a SilentListener would count it.
bool Accepts(std::uint16_t port) {
    sockaddr_in address{};
    const int fd = LoopbackSocket(port, address);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Every failure before a full header block arrives gives Status 0 and an empty body. The host must
// be a numeric IPv4 address, since inet_pton looks up no names.
HttpAnswer HttpRequest(const std::string& host, std::uint16_t port, const std::string& method,
                       const std::string& target) {
    sockaddr_in address{};
    const int fd = LoopbackSocket(port, address);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    const std::string request =
        method + " " + target + " HTTP/1.0\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the test process.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return {};
    }
    // Read until the server closes or the body of Content-Length bytes is complete (a server
    // may keep the connection open).
    std::string response;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    // The timeout bounds each wait for more data and starts anew after every chunk. When it
    // expires, whatever has arrived is still parsed below.
    while (!ResponseComplete(response) && ::poll(&p, 1, HttpTimeoutMs) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    HttpAnswer answer;
    const std::size_t space = response.find(' ');
    const std::size_t bodyStart = response.find(HeaderEnd);
    if (space == std::string::npos || bodyStart == std::string::npos) return {};
    // For "HTTP/1.0 200 OK" the number after the first space is read, and atoi stops at the next
    // blank.
    answer.Status = std::atoi(response.c_str() + space + 1);
    answer.Body = response.substr(bodyStart + HeaderEnd.size());
    return answer;
}

TcpClient::TcpClient(std::uint16_t port, const std::string& from) {
    sockaddr_in address{};
    m_fd = LoopbackSocket(port, address);
    if (!from.empty()) {
        // The source port stays 0, so only the address is fixed and the kernel picks the port.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
            return;
    }
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

TcpClient::~TcpClient() { ::close(m_fd); }

bool TcpClient::Send(const std::string& data) {
    return ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(data.size());
}

bool TcpClient::SendFor(const std::string& data, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::size_t sent = 0;
    while (sent < data.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLOUT, 0};
        // The remaining time is checked first because a negative timeout would make poll wait
        // without limit.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
        // Writable means room for some bytes, not for all the rest; MSG_DONTWAIT keeps a large
        // send from blocking past the deadline.
        const ssize_t n =
            ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN) break;
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    return sent == data.size();
}

std::string TcpClient::Receive(std::chrono::milliseconds timeout) {
    std::string received;
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (!m_closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        // Zero is let through so that a timeout of 0 still polls once: duration_cast truncates
        // towards zero, so the microseconds already spent count as 0 ms.
        if (left.count() < 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // A receive error counts as closed too. The flag is never reset, so later calls return
            // an empty string at once.
            m_closed = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

// Data that arrives during the wait is discarded.
bool TcpClient::ClosedWithin(std::chrono::milliseconds timeout) {
    Receive(timeout);
    return m_closed;
}

// A failed bind or listen does not throw; it leaves m_fd at -1, which Listening reports.
SilentListener::SilentListener(std::uint16_t port) : m_port(port) {
    sockaddr_in address{};
    m_fd = LoopbackSocket(port, address);
    const int reuse = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, SOMAXCONN) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SilentListener::~SilentListener() {
    if (m_fd >= 0) ::close(m_fd);
}

// The kernel completes connections into the queue by itself, so clients are counted even if they
// connected long before this call. Polling with 0 keeps accept4 from waiting on an empty queue,
// and the total carries over between calls.
int SilentListener::Connections() {
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) break;
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;
        ::close(client);
        ++m_connections;
    }
    return m_connections;
}

Broker::Broker(const std::string& folder, std::uint16_t port)
    : m_config(folder + "/mosquitto.conf"), m_port(port) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Start has mosquitto read it.
    std::ofstream(m_config) << "listener " << port << " 127.0.0.1\nallow_anonymous true\n"
                            << "persistence false\n";
    Start();
}

Broker::~Broker() { Stop(); }

// Can be called again after Stop, with the same file and port. As persistence is off, the
// restarted broker has no retained messages from before.
void Broker::Start() {
    m_pid = Spawn("mosquitto", {"-c", m_config}, {}, -1, -1);
    if (!WaitFor([this] { return Accepts(m_port); }, ServerStartTimeout))
        throw std::runtime_error("mosquitto does not start");
}

void Broker::Stop() { EndProcess(m_pid); }

// The target is the port to scrape, while m_port is where Prometheus itself listens. Accepting
// connections does not mean a scrape has happened, so callers should poll Query for their first
// sample.
PrometheusServer::PrometheusServer(const std::string& folder, std::uint16_t target)
    : m_port(FreePort()) {
    const std::string config = folder + "/prometheus.yml";
    std::ofstream(config) << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                          << "scrape_configs:\n  - job_name: qm52\n    static_configs:\n"
                          << "      - targets: ['127.0.0.1:" << target << "']\n";
    m_pid = Spawn("prometheus",
                  {"--config.file=" + config, "--storage.tsdb.path=" + folder + "/tsdb",
                   "--web.listen-address=127.0.0.1:" + std::to_string(m_port)},
                  {}, -1, -1);
    if (!WaitFor([this] { return Accepts(m_port); }, ServerStartTimeout))
        throw std::runtime_error("prometheus does not start");
}

PrometheusServer::~PrometheusServer() { EndProcess(m_pid); }

std::optional<std::string> PrometheusServer::Query(const std::string& expression) const {
    // Expressions contain braces, quotes and equals signs, which must be encoded to survive in the
    // request target.
    const QByteArray query = QUrl::toPercentEncoding(QString::fromStdString(expression));
    const HttpAnswer answer =
        HttpRequest("127.0.0.1", m_port, "GET", "/api/v1/query?query=" + query.toStdString());
    if (answer.Status != 200) return std::nullopt;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(answer.Body)).object();
    const QJsonArray result = json["data"]["result"].toArray();
    if (result.isEmpty()) return std::nullopt;
    // A sample's value is a pair of timestamp and text, such as [1.5, "3"], so element 1 is
    // returned as a string and compared as text.
    return result.first()["value"].toArray().at(1).toString().toStdString();
}

MqttRecorder::MqttRecorder(std::uint16_t port) {
    mosquitto_lib_init();
    // No client id is given, which the library allows only with a clean session. Passing this lets
    // the static callbacks find the recorder.
    m_client = mosquitto_new(nullptr, true, this);
    // The callbacks are set before connecting so that the first connection already subscribes.
    mosquitto_connect_callback_set(m_client, &MqttRecorder::OnConnect);
    mosquitto_message_callback_set(m_client, &MqttRecorder::OnMessage);
    mosquitto_reconnect_delay_set(m_client, 1, 1, false);
    if (mosquitto_connect(m_client, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(m_client) != MOSQ_ERR_SUCCESS)
        throw std::runtime_error("the recorder cannot connect");
}

MqttRecorder::~MqttRecorder() {
    // The order matters: disconnecting lets the network thread end, loop_stop waits for it, and
    // only then can the client be destroyed with no callback still using it.
    mosquitto_disconnect(m_client);
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
}

// Subscribing here rather than once in the constructor renews the subscription after a reconnect,
// since a clean session does not keep it.
void MqttRecorder::OnConnect(mosquitto* client, void*, int result) {
    if (result == 0) mosquitto_subscribe(client, nullptr, "#", 1);
}

// Runs on the library's thread. Topic and payload are copied because the library frees the message
// after the callback, and the payload has a length but no terminator.
void MqttRecorder::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* recorder = static_cast<MqttRecorder*>(self);
    std::lock_guard lock(recorder->m_mutex);
    recorder->m_messages.push_back({message->topic,
                                    std::string(static_cast<const char*>(message->payload),
                                                static_cast<std::size_t>(message->payloadlen)),
                                    message->retain});
}

// Searches from the oldest message, so one recorded before the call also matches unless Clear was
// called first.
std::optional<ReceivedMessage> MqttRecorder::WaitFor(const std::string& suffix,
                                                     const std::string& payload,
                                                     std::chrono::milliseconds timeout) const {
    std::optional<ReceivedMessage> found;
    // The qualifier is needed because the member of the same name hides the free function.
    test::WaitFor(
        [&] {
            // Locked per check, not for the whole wait, so that OnMessage can add messages in
            // between.
            std::lock_guard lock(m_mutex);
            for (const ReceivedMessage& m : m_messages) {
                // The size check keeps the subtraction from wrapping. For "qm52/x/alarm" and
                // "alarm" the comparison starts at 12 - 5 = 7.
                const bool topicMatches =
                    m.Topic.size() >= suffix.size() &&
                    m.Topic.compare(m.Topic.size() - suffix.size(), suffix.size(), suffix) == 0;
                if (topicMatches && (payload.empty() || m.Payload == payload)) {
                    found = m;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

// Returns a copy, so the caller can walk through it without the lock while more messages arrive.
std::vector<ReceivedMessage> MqttRecorder::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

// Drops only what has been recorded so far; a message still on its way from the broker can appear
// afterwards.
void MqttRecorder::Clear() {
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

}  // namespace qm52::test
