#include "platform/SingleInstance.h"

#include <unistd.h>

#include <QFile>
#include <QLocalSocket>

namespace qm52::platform {

namespace {
const QByteArray ShowRequest = "show\n";
constexpr int ConnectTimeoutMs = 1000;  // a local socket answers at once when anyone listens
constexpr int WriteTimeoutMs = 1000;
}  // namespace

SingleInstance::SingleInstance(const QString& baseName, QObject* parent)
    : QObject(parent), m_name(baseName + QStringLiteral("-%1").arg(getuid())) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

bool SingleInstance::Claim() {
    if (AskRunningInstance()) return false;
    if (!m_server.listen(m_name)) {
        // The name is taken. Another first start may have won the race in between;
        // otherwise the socket is a leftover of a crash and no one will answer on it.
        if (AskRunningInstance()) return false;
        QLocalServer::removeServer(m_name);
        // Should listening still fail, run without the guard rather than not at all.
        if (!m_server.listen(m_name)) return true;
    }
    // Only the same user may reach the socket, whatever the umask. (Qt's own access
    // option binds through a rename that would replace a live socket of the same name.)
    QFile::setPermissions(m_server.fullServerName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool SingleInstance::AskRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ConnectTimeoutMs)) return false;
    socket.write(ShowRequest);
    socket.waitForBytesWritten(WriteTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
