// SPDX-License-Identifier: GPL-3.0-or-later
// The notices against a real notification daemon (dunst, on an X display and a session bus
// of the test's own): a new alarm takes the place of the last, the all-clear withdraws its
// alarm and stays on its own, a withdrawal leaves nothing on screen. What the daemon shows
// is read back through its own interface.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QTemporaryDir>

#include "notify/qt/DBusNotifier.h"
#include "tests/notify/PrivateBus.h"

namespace qm52::notify {
namespace {

using test::WaitFor;

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

class NotificationDaemonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(m_bus.Address().isEmpty()) << "dbus-daemon did not start";
        m_display.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(m_display.waitForStarted(5000)) << "no Xvfb";
        ASSERT_TRUE(WaitFor([&] { return m_display.canReadLine(); }, 10000));
        const QString display =
            QStringLiteral(":") + QString::fromUtf8(m_display.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        env.insert(QStringLiteral("HOME"), m_home.path());
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("dunst"), {});
        ASSERT_TRUE(m_daemon.waitForStarted(5000)) << "no dunst";
        m_client = m_bus.Connect(QStringLiteral("client"));
        ASSERT_TRUE(WaitFor(
            [&] { return m_client.interface()->isServiceRegistered(Service).value(); }, 10000))
            << "dunst did not take the notification service's name";
    }
    void TearDown() override {
        for (QProcess* process : {&m_daemon, &m_display}) {
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
        }
    }

    // The daemon's own count of notices on screen and of those in its history.
    int Count(const char* property) {
        QDBusInterface dunst(Service, Path, QStringLiteral("org.dunstproject.cmd0"), m_client);
        const QVariant value = dunst.property(property);
        return value.isValid() ? value.toInt() : -1;
    }
    int Shown() { return Count("displayedLength") + Count("waitingLength"); }
    // The summaries of the history, newest first.
    QStringList History() {
        QDBusInterface dunst(Service, Path, QStringLiteral("org.dunstproject.cmd0"), m_client);
        const QDBusMessage reply = dunst.call(QStringLiteral("NotificationListHistory"));
        QStringList summaries;
        if (reply.type() != QDBusMessage::ReplyMessage) return summaries;
        const auto entries =
            qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0).value<QDBusArgument>());
        for (const QVariantMap& entry : entries) summaries << entry.value("summary").toString();
        return summaries;
    }

    test::PrivateBus m_bus;
    QTemporaryDir m_home;
    QProcess m_display;
    QProcess m_daemon;
    QDBusConnection m_client{QString()};
};

TEST_F(NotificationDaemonTest, AlarmsAreReplacedAndTheAllClearWithdrawsItsAlarm) {
    const Notice alarm{NoticeKind::Alarm, true, "Temperature alarm: 31.5 °C", "above"};
    const Notice higher{NoticeKind::Alarm, true, "Temperature alarm: 33.0 °C", "above"};
    const Notice allClear{NoticeKind::Alarm, false, "Temperature alarm over: 21.5 °C",
                          "lasted 4 min", NoticeAction::WithdrawAndShow};
    const Notice failure{NoticeKind::Sensor, true, "Sensor error", "no reading"};
    const Notice withdrawal{NoticeKind::Sensor, false, "", "", NoticeAction::Withdraw};

    DBusNotifier notifier(m_client);
    notifier.Post(alarm);
    ASSERT_TRUE(WaitFor([&] { return Shown() == 1; })) << Shown();
    notifier.Post(higher);  // in place of the first: still one, none gone to the history
    ASSERT_TRUE(WaitFor([&] { return Shown() == 1 && Count("historyLength") == 0; }));

    notifier.Post(allClear);
    ASSERT_TRUE(WaitFor([&] { return Count("historyLength") == 1; })) << Count("historyLength");
    // The withdrawn alarm went to the history (the daemon keeps it under the title it came
    // with first); the all-clear stays on screen.
    ASSERT_EQ(History().size(), 1);
    EXPECT_TRUE(History()[0].startsWith("Temperature alarm: ")) << History()[0].toStdString();
    EXPECT_TRUE(WaitFor([&] { return Shown() == 1; }));  // the all-clear alone

    notifier.Post(failure);
    ASSERT_TRUE(WaitFor([&] { return Shown() == 2; }));
    notifier.Post(withdrawal);
    ASSERT_TRUE(WaitFor([&] { return Shown() == 1 && Count("historyLength") == 2; }));
    ASSERT_EQ(History().size(), 2);
    EXPECT_EQ(History()[0], "Sensor error");
}

}  // namespace
}  // namespace qm52::notify
