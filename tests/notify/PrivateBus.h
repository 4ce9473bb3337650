// SPDX-License-Identifier: GPL-3.0-or-later
// A session bus of the test's own (its own dbus-daemon, listening in a folder of the test's
// own): no service on it but what the test starts or registers. Closes the named
// connections the test made to it before the daemon ends.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace qm52::test {

class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A connection under that name, closed with the bus.
    QDBusConnection Connect(const QString& name);
    // Empty when the daemon did not start.
    const QString& Address() const { return m_address; }

  private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// Runs the event loop until done() or ms have passed; done() as it is then.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

}  // namespace qm52::test
