// SPDX-License-Identifier: GPL-3.0-or-later
// One running instance per user: the first start listens on a local socket named after the
// program and the user id, in the user's private runtime folder where there is one (on
// Windows a named pipe named after the user's SID); a later start asks it to show its window
// and then ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace qm52::platform {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // baseName is made per user by appending the user id ($USER may be unset). The socket
    // lies in $XDG_RUNTIME_DIR when that is a folder of this user closed to everyone else,
    // else in Qt's temporary folder.
    explicit SingleInstance(const QString& baseName, QObject* parent = nullptr);

    // True when this is the first instance: it now listens, or runs without the guard when
    // it cannot. False when another instance of this user answered; that one has been asked
    // to bring its window to the front. A socket left by a crashed instance is cleared, but
    // only after nobody answered on it; one held by another user's process never counts.
    bool Claim();

    // The name given to the server: a full path in the runtime folder, else a bare name.
    QString ServerName() const { return m_name; }

  signals:
    // A later start asked for the window (emitted on the GUI thread).
    void ShowRequested();

  private:
    bool AskRunningInstance();
    void OnNewConnection();

    QString m_name;
    QLocalServer m_server;
};

}  // namespace qm52::platform
