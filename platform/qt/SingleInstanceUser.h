// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps the single instance to one user on each system: the server name that carries
// the user, a server only this user can reach, and the check of the process at the other end
// of a connection. POSIX: SingleInstanceUserPosix.cpp; Windows: SingleInstanceUserWin.cpp.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>

namespace qm52::platform {

// baseName made per user: with the user id (POSIX, as a socket in the user's private runtime
// folder where there is one) or the user's SID (Windows, a named pipe).
QString UserServerName(const QString& baseName);

// Listens under name so that only this user can connect; false when the name is taken.
bool ListenForUserOnly(QLocalServer& server, const QString& name);

// The process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket);

}  // namespace qm52::platform
