// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/qt/MetricsServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <future>
#include <map>

#include "feeds/HttpExchange.h"

namespace qm52::feeds {

namespace {

constexpr int ListenBacklog = 256;  // a burst of connects waits here instead of retrying

using TextSource = std::function<std::shared_ptr<const std::string>()>;

// What the thread tells Listen: its loop and port once it listens, else why not.
struct ListenResult {
    QEventLoop* Loop = nullptr;
    quint16 Port = 0;
    QString Error;
};

// One client: requests are read and answered in turn until the client or a limit ends it.
class Connection {
  public:
    Connection(QTcpSocket* socket, const EndpointLimits& limits, TextSource text)
        : m_socket(socket), m_limits(limits), m_text(std::move(text)) {
        m_socket->setReadBufferSize(static_cast<qint64>(MaxRequestHeadBytes));
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, m_socket, &QTcpSocket::abort);
        m_deadline.start(m_limits.RequestTimeout);
    }

    // Reads what has come and answers every complete request, until the client has more
    // answers waiting than it should.
    void Serve() {
        while (!m_closing &&
               static_cast<std::size_t>(m_socket->bytesToWrite()) <= m_limits.MaxPendingOutput) {
            const qint64 room = static_cast<qint64>(MaxRequestHeadBytes + 1 - m_received.size());
            if (room > 0 && m_socket->bytesAvailable() > 0)
                m_received += m_socket->read(room).toStdString();
            const HeadParse parse = ParseRequestHead(m_received);
            if (parse.Status == HeadStatus::Incomplete) return;
            if (parse.Status == HeadStatus::Invalid) return Send(RefusalAnswer(400));
            if (parse.Status == HeadStatus::TooLarge) return Send(RefusalAnswer(431));
            m_received.erase(0, parse.Consumed);
            Send(AnswerRequest(parse.Head, *m_text()));
            m_deadline.start(m_limits.RequestTimeout);  // the next request has its own time
        }
    }

  private:
    void Send(const HttpAnswer& answer) {
        m_socket->write(answer.Text.data(), static_cast<qint64>(answer.Text.size()));
        if (!answer.Close) return;
        m_closing = true;
        m_socket->disconnectFromHost();  // after the answer has gone; the deadline still holds
    }

    QTcpSocket* m_socket;
    EndpointLimits m_limits;
    TextSource m_text;
    QTimer m_deadline;  // no parent: it ends with this object, which ends with the socket
    std::string m_received;
    bool m_closing = false;
};

// The listening socket and its connections, on the server's thread.
class Listener {
  public:
    Listener(const EndpointLimits& limits, TextSource text)
        : m_limits(limits), m_text(std::move(text)) {
        m_server.setListenBacklogSize(ListenBacklog);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { Accept(); });
    }

    bool Listen(const QHostAddress& host, quint16 port) { return m_server.listen(host, port); }
    QTcpServer& Server() { return m_server; }

  private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            const QString peer = PeerKey(socket->peerAddress());
            const auto held = m_perPeer.find(peer);
            if (m_open >= m_limits.MaxConnections ||
                (held != m_perPeer.end() && held->second >= m_limits.MaxConnectionsPerPeer)) {
                Refuse(socket);
                continue;
            }
            ++m_open;
            ++m_perPeer[peer];
            QObject::connect(socket, &QObject::destroyed, &m_server, [this, peer] {
                --m_open;
                if (--m_perPeer[peer] == 0) m_perPeer.erase(peer);
            });
            auto connection = std::make_shared<Connection>(socket, m_limits, m_text);
            const auto serve = [connection] { connection->Serve(); };
            QObject::connect(socket, &QTcpSocket::readyRead, socket, serve);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, serve);
            // The connection lives as long as its socket's two signal handlers.
        }
    }

    // Over the cap: a short 503 so that a scraper reports why, then the end. The answer fits
    // a new socket's send buffer, so it goes at once and the socket closes at once: a flood
    // of clients beyond the cap holds no descriptors.
    void Refuse(QTcpSocket* socket) {
        const std::string answer = RefusalAnswer(503).Text;
        socket->write(answer.data(), static_cast<qint64>(answer.size()));
        socket->flush();
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            QTimer::singleShot(m_limits.RequestTimeout, socket, &QTcpSocket::abort);
    }

    // An IPv4 peer is the same peer whether it came over IPv4 or as an IPv4-mapped address.
    static QString PeerKey(const QHostAddress& address) {
        bool isIpv4 = false;
        const quint32 ipv4 = address.toIPv4Address(&isIpv4);
        return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
    }

    EndpointLimits m_limits;
    TextSource m_text;
    QTcpServer m_server;
    int m_open = 0;
    std::map<QString, int> m_perPeer;  // connections open, by peer address; none at 0
};

// The thread: listens, tells the outcome, and serves until its loop is told to quit.
void Serve(QHostAddress host, quint16 port, EndpointLimits limits, TextSource text,
           std::promise<ListenResult> listening) {
    QEventLoop loop;  // first: it gives this thread the event dispatcher the sockets need
    Listener listener(limits, std::move(text));
    if (!listener.Listen(host, port)) {
        listening.set_value({nullptr, 0, listener.Server().errorString()});
        return;
    }
    listening.set_value({&loop, listener.Server().serverPort(), {}});
    loop.exec();
}

}  // namespace

std::shared_ptr<const std::string> MetricsServer::SharedText::Get() const {
    std::lock_guard lock(Mutex);
    return Text;
}

MetricsServer::MetricsServer(EndpointLimits limits) : m_limits(limits) {}

MetricsServer::~MetricsServer() {
    // The loop's quit is queued, so it cannot be lost before the loop runs; the listener,
    // its sockets and timers end on the thread as it leaves.
    if (m_loop != nullptr) QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
    if (m_thread.joinable()) m_thread.join();
}

bool MetricsServer::Listen(const QString& address, quint16 port, QString& error) {
    const QHostAddress host(address);
    if (host.isNull()) {
        error = QStringLiteral("%1 is no IP address.").arg(address);
        return false;
    }
    if (m_thread.joinable()) {
        error = QStringLiteral("The endpoint listens already.");
        return false;
    }
    std::promise<ListenResult> listening;
    std::future<ListenResult> result = listening.get_future();
    m_thread =
        std::thread(Serve, host, port, m_limits,
                    TextSource([text = m_text] { return text->Get(); }), std::move(listening));
    ListenResult outcome = result.get();
    if (outcome.Loop == nullptr) {
        error = QStringLiteral("Cannot listen on %1 port %2: %3")
                    .arg(address)
                    .arg(port)
                    .arg(outcome.Error);
        m_thread.join();
        return false;
    }
    m_loop = outcome.Loop;
    m_port = outcome.Port;
    return true;
}

void MetricsServer::SetText(std::string text) {
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::lock_guard lock(m_text->Mutex);
    m_text->Text = std::move(shared);
}

}  // namespace qm52::feeds
