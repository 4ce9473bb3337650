// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/qt/SingleInstanceUser.h"

namespace qm52::platform {

namespace {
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
}  // namespace

QString UserServerName(const QString& baseName) {
    const QString name = baseName + QStringLiteral("-%1").arg(::getuid());
    const QString folder = PrivateRuntimeFolder();
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

bool ListenForUserOnly(QLocalServer& server, const QString& name) {
    if (!server.listen(name)) return false;
    // Only the same user may reach the socket, whatever the umask. (Qt's own access
    // option binds through a rename that would replace a live socket of the same name.)
    QFile::setPermissions(server.fullServerName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Anyone may listen under a name in the shared temporary folder; only our own instance is
// believed.
bool PeerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    const int fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

}  // namespace qm52::platform
