// The HTTP endpoint that Prometheus scrapes: GET /metrics and nothing else (404), on the
// address and port of the settings, served from the GUI thread's event loop.
#pragma once

#include <QHttpServer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QTcpServer;

namespace qm52::feeds {

class MetricsServer {
  public:
    // text makes the body of each answer; it runs on the GUI thread.
    explicit MetricsServer(std::function<std::string()> text);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Listens on address:port; false with the reason in error when that is not possible.
    bool Listen(const QString& address, quint16 port, QString& error);
    quint16 Port() const;
    QString Address() const;

  private:
    QHttpServer m_http;
    QTcpServer* m_listener = nullptr;  // owned by m_http once bound
};

}  // namespace qm52::feeds
