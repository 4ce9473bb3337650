// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SingleInstance.h"

#include <QLocalSocket>

#include "platform/qt/SingleInstanceUser.h"

namespace qm52::platform {

namespace {
const QByteArray ShowRequest = "show\n";
constexpr int ConnectTimeoutMs = 1000;  // a local socket answers at once when anyone listens
constexpr int WriteTimeoutMs = 1000;
}  // namespace

SingleInstance::SingleInstance(const QString& baseName, QObject* parent)
    : QObject(parent), m_name(UserServerName(baseName)) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

bool SingleInstance::Claim() {
    if (AskRunningInstance()) return false;
    if (!ListenForUserOnly(m_server, m_name)) {
        // The name is taken. Another first start may have won the race in between;
        // otherwise the socket is a leftover of a crash, or another user's, and no instance
        // of ours will answer on it.
        if (AskRunningInstance()) return false;
        QLocalServer::removeServer(m_name);
        // Should listening still fail, run without the guard rather than not at all.
        ListenForUserOnly(m_server, m_name);
    }
    return true;
}

bool SingleInstance::AskRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ConnectTimeoutMs)) return false;
    if (!PeerIsThisUser(socket)) return false;
    socket.write(ShowRequest);
    socket.waitForBytesWritten(WriteTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Another user's process may have connected before the socket was closed to it.
        if (!PeerIsThisUser(*socket)) {
            socket->disconnectFromServer();
            continue;
        }
        const auto readRequest = [this, socket] {
            // Only a complete request counts, so a probe that just connects changes nothing.
            if (!socket->canReadLine()) return;
            if (socket->readLine() == ShowRequest) emit ShowRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        readRequest();  // the request may have arrived with the connection
    }
}

}  // namespace qm52::platform
