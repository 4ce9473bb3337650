// SPDX-License-Identifier: GPL-3.0-or-later
// Notices as freedesktop desktop notifications, posted on the session bus with the
// program's icon. Every call is asynchronous: without a bus or a notification service the
// post fails quietly and nothing waits. The service's id of the last notice of each kind is
// kept, so the next one of that kind replaces it instead of piling up, and an all-clear or a
// recovery can withdraw it (CloseNotification) before it is shown.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <map>
#include <optional>

#include "notify/Notifier.h"

class QDBusPendingCallWatcher;

namespace qm52::notify {

class DBusNotifier : public QObject, public Notifier {
    Q_OBJECT
  public:
    // The session bus, connected when the first notice is posted.
    explicit DBusNotifier(QObject* parent = nullptr);
    // A given connection (tests use a private bus).
    explicit DBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    void Post(const Notice& notice) override;

  private:
    struct KindState {
        quint32 Id = 0;                // the service's id of the notice on screen, 0: none
        bool Pending = false;          // a post of this kind waits for its id
        std::optional<Notice> Queued;  // posted meanwhile: sent once the id is known
    };

    void Send(const Notice& notice);
    void Close(quint32 id);
    void Answered(NoticeKind kind, QDBusPendingCallWatcher* watcher);

    std::optional<QDBusConnection> m_bus;
    std::map<NoticeKind, KindState> m_kinds;
};

}  // namespace qm52::notify
