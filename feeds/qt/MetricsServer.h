// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP endpoint that Prometheus scrapes: GET and HEAD of /metrics on the address and port
// of the settings, served on a thread of its own from the last text it was given, so that
// no client, however slow or numerous, holds up the window or the sampling cycle.
#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QEventLoop;

namespace qm52::feeds {

struct EndpointLimits {
    // Connections served at once; more are answered 503 and closed. Well below the
    // process's descriptor limit, so that a flood of clients never starves the export files.
    int MaxConnections = 0;
    // Of those, the most that one peer address holds, so that one host's clients (slow ones
    // above all) cannot shut out another host's scraper; more get 503 too.
    int MaxConnectionsPerPeer = 0;
    // A request head must be complete this long after the connection opened or the last
    // answer went out; an idle or half-sent connection is closed then.
    std::chrono::milliseconds RequestTimeout{5000};
    // Answers not yet taken by a client: beyond this, its further requests wait.
    std::size_t MaxPendingOutput = 64 * 1024;
};

// The limits for this process: the connection cap from its descriptor limit, a quarter of it
// for each peer.
EndpointLimits DefaultEndpointLimits();

class MetricsServer {
  public:
    explicit MetricsServer(EndpointLimits limits = DefaultEndpointLimits());
    // Closes every connection and ends the thread.
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Starts the thread listening on address:port; false with the reason in error when that
    // is not possible. Once per server.
    bool Listen(const QString& address, quint16 port, QString& error);
    quint16 Port() const { return m_port; }

    // The body of the answers from now on; any thread.
    void SetText(std::string text);

  private:
    struct SharedText {
        mutable std::mutex Mutex;
        std::shared_ptr<const std::string> Text = std::make_shared<const std::string>();
        std::shared_ptr<const std::string> Get() const;
    };

    EndpointLimits m_limits;
    std::shared_ptr<SharedText> m_text = std::make_shared<SharedText>();
    quint16 m_port = 0;
    // A plain thread, so that its start and end (and the promise that reports its listen)
    // order it with this one where a race checker sees it; Qt runs an event loop on it all
    // the same.
    std::thread m_thread;
    QEventLoop* m_loop = nullptr;  // the thread's, while it serves
};

}  // namespace qm52::feeds
