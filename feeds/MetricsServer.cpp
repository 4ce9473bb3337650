/*
 * Answers GET /metrics through Qt's HTTP server with a text that a callback builds anew for each
 * request. The constructor sets the route; Listen then opens a TCP listener and hands it to the
 * server. Port and Address read that listener back, and give 0 and an empty string until Listen
 * has succeeded.
 */
#include "feeds/MetricsServer.h"

#include <QHostAddress>
#include <QHttpServerResponse>
#include <QTcpServer>

#include "feeds/MetricsText.h"

namespace qm52::feeds {

MetricsServer::MetricsServer(std::function<std::string()> text) {
    m_http.route("/metrics", QHttpServerRequest::Method::Get, [text = std::move(text)] {
        QHttpServerResponse response(MetricsContentType, QByteArray::fromStdString(text()));
        return response;
    });
    // Every other path and method finds no route, which Qt answers with 404.
}

MetricsServer::~MetricsServer() = default;

bool MetricsServer::Listen(const QString& address, quint16 port, QString& error) {
    const QHostAddress host(address);
    if (host.isNull()) {
        error = QStringLiteral("%1 is no IP address.").arg(address);
        return false;
    }
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(host, port)) {
        error = QStringLiteral("Cannot listen on %1 port %2: %3")
                    .arg(address)
                    .arg(port)
                    .arg(listener->errorString());
        return false;
    }
    // Set only after listening has succeeded: on failure the unique_ptr deletes the listener and
    // m_listener stays as it was.
    m_listener = listener.release();
    m_http.bind(m_listener);  // QAbstractHttpServer takes the listener as its child
    return true;
}

quint16 MetricsServer::Port() const { return m_listener ? m_listener->serverPort() : 0; }

QString MetricsServer::Address() const {
    return m_listener ? m_listener->serverAddress().toString() : QString();
}

}  // namespace qm52::feeds
