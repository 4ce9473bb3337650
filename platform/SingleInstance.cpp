#include "platform/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>

namespace qm52::platform {

namespace {
const QByteArray ShowRequest = "show\n";
constexpr int ConnectTimeoutMs = 1000;  // a local socket answers at once when anyone listens
constexpr int WriteTimeoutMs = 1000;
constexpr mode_t GroupAndOthers = 077;

// $XDG_RUNTIME_DIR when it is an absolute path to a folder that belongs to this user and is
// closed to everyone else, as it must be; empty otherwise.
QString PrivateRuntimeFolder() {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (!folder.startsWith('/') || ::lstat(folder.constData(), &status) != 0) return {};
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) return {};
    if ((status.st_mode & GroupAndOthers) != 0) return {};
    return QFile::decodeName(folder);
}

QString InstanceSocketName(const QString& baseName) {
    const QString name = baseName + QStringLiteral("-%1").arg(::getuid());
    const QString folder = PrivateRuntimeFolder();
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// The process at the other end of a connected local socket runs as this user. Anyone may
// listen under a name in the shared temporary folder; only our own instance is believed.
bool PeerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    const int fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}
}  // namespace

SingleInstance::SingleInstance(const QString& baseName, QObject* parent)
    : QObject(parent), m_name(InstanceSocketName(baseName)) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

bool SingleInstance::Claim() {
    if (AskRunningInstance()) return false;
    if (!m_server.listen(m_name)) {
        // The name is taken. Another first start may have won the race in between;
        // otherwise the socket is a leftover of a crash, or another user's, and no instance
        // of ours will answer on it.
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
