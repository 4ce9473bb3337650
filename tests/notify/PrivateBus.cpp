// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/notify/PrivateBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace qm52::test {

// Blocks until the daemon has printed its address on standard output; a failed start or no output
// leaves m_address empty.
PrivateBus::PrivateBus() {
    // The system's session configuration, listening in a folder of the test's own.
    m_daemon.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--address=unix:dir=") + m_folder.path(),
         QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000)) return;
    // A partial line keeps the loop waiting, up to 5 s anew for each piece.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const QString& name : m_connections) QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connect(const QString& name) {
    // Noted for the destructor, since Qt holds a named connection until it is disconnected by that
    // name.
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked again, as the last events may have met the condition just when time ran out; done()
    // thus runs at least twice.
    return done();
}

}  // namespace qm52::test
