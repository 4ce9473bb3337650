// SPDX-License-Identifier: GPL-3.0-or-later
// The notices on a private session bus (its own dbus-daemon) with a stand-in notification
// service: what a Notify call carries, the replacement of the last notice of a kind, and
// that a bus without the service or no bus at all swallows a notice without waiting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <vector>

#include "notify/qt/DBusNotifier.h"
#include "tests/notify/PrivateBus.h"

namespace qm52::notify {
namespace {

struct NotifyCall {
    QString App;
    quint32 Replaces;
    QString Icon;
    QString Summary;
    QString Body;
    QVariantMap Hints;
};

}  // namespace

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    std::vector<NotifyCall> Calls;
    std::vector<quint32> Closed;  // the ids CloseNotification was called with
    quint32 NextId = 41;

  public slots:
    quint32 Notify(const QString& app, quint32 replaces, const QString& icon,
                   const QString& summary, const QString& body, const QStringList&,
                   const QVariantMap& hints, int) {
        Calls.push_back({app, replaces, icon, summary, body, hints});
        return replaces != 0 ? replaces : NextId++;
    }
    void CloseNotification(quint32 id) { Closed.push_back(id); }
};

namespace {

using test::PrivateBus;
using test::WaitFor;

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

void SpinFor(int ms) {
    WaitFor([] { return false; }, ms);
}

const Notice AlarmHigh{NoticeKind::Alarm, true, "Temperature alarm: 31.5 °C", "above"};
const Notice AlarmAgain{NoticeKind::Alarm, true, "Temperature alarm: 9.0 °C", "below"};
const Notice Failure{NoticeKind::Sensor, true, "Sensor error", "no reading"};
const Notice Recovery{NoticeKind::Sensor, false, "Sensor recovered: 21.0 °C", "again"};
const Notice AllClear{NoticeKind::Alarm, false, "Temperature alarm over: 21.5 °C", "lasted",
                      NoticeAction::WithdrawAndShow};
const Notice Withdrawal{NoticeKind::Alarm, false, "", "", NoticeAction::Withdraw};

class DBusNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(m_bus.Address().isEmpty()) << "dbus-daemon did not start";
        m_client = m_bus.Connect(QStringLiteral("client"));
        m_serviceBus = m_bus.Connect(QStringLiteral("service"));
        ASSERT_TRUE(m_client.isConnected());
        ASSERT_TRUE(m_serviceBus.registerObject(Path, &m_service, QDBusConnection::ExportAllSlots));
    }
    void RegisterService() { ASSERT_TRUE(m_serviceBus.registerService(Service)); }

    PrivateBus m_bus;
    QDBusConnection m_client{QString()};
    QDBusConnection m_serviceBus{QString()};
    FakeNotificationService m_service;
};

TEST_F(DBusNotifierTest, ANoticeCarriesTextsUrgencyAndTheProgramsIcon) {
    RegisterService();
    DBusNotifier notifier(m_client);
    notifier.Post(AlarmHigh);
    notifier.Post(Recovery);
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 2; }));

    const NotifyCall& alarm = m_service.Calls[0];
    EXPECT_EQ(alarm.App, "QM52");
    EXPECT_EQ(alarm.Replaces, 0u);
    EXPECT_EQ(alarm.Icon, "org.qm52.QM52");
    EXPECT_EQ(alarm.Summary, QString::fromUtf8("Temperature alarm: 31.5 °C"));
    EXPECT_EQ(alarm.Body, "above");
    EXPECT_EQ(alarm.Hints.value("urgency").toInt(), 2);
    EXPECT_EQ(alarm.Hints.value("desktop-entry").toString(), "org.qm52.QM52");
    EXPECT_EQ(m_service.Calls[1].Hints.value("urgency").toInt(), 1);

    // The icon's pixels: 48 x 48 RGBA, and not empty.
    const QDBusArgument image = alarm.Hints.value("image-data").value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray data;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> data;
    image.endStructure();
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(stride, 48 * 4);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(channels, 4);
    ASSERT_EQ(data.size(), 48 * 48 * 4);
    EXPECT_NE(data.count('\0'), data.size());
}

TEST_F(DBusNotifierTest, ANoticeReplacesTheLastOfItsKindOnly) {
    RegisterService();
    DBusNotifier notifier(m_client);
    notifier.Post(AlarmHigh);
    notifier.Post(AlarmAgain);  // before the first one's id is known: waits for it
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 2; }));
    notifier.Post(Failure);
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 3; }));
    notifier.Post(Recovery);
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 4; }));

    EXPECT_EQ(m_service.Calls[0].Replaces, 0u);
    EXPECT_EQ(m_service.Calls[1].Replaces, 41u);
    EXPECT_EQ(m_service.Calls[1].Summary, QString::fromUtf8("Temperature alarm: 9.0 °C"));
    EXPECT_EQ(m_service.Calls[2].Replaces, 0u);   // another kind
    EXPECT_EQ(m_service.Calls[3].Replaces, 42u);  // the recovery takes the failure's place
}

TEST_F(DBusNotifierTest, AnAllClearWithdrawsItsAlarmAndComesAsANoticeOfItsOwn) {
    RegisterService();
    DBusNotifier notifier(m_client);
    notifier.Post(AlarmHigh);
    notifier.Post(AllClear);  // before the alarm's id is known: waits for it
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 2; }));
    EXPECT_EQ(m_service.Closed, (std::vector<quint32>{41}));
    EXPECT_EQ(m_service.Calls[1].Replaces, 0u);
    EXPECT_EQ(m_service.Calls[1].Summary, QString::fromUtf8("Temperature alarm over: 21.5 °C"));
    EXPECT_EQ(m_service.Calls[1].Hints.value("urgency").toInt(), 1);

    // The next alarm takes the all-clear's place; one withdrawn for another reason goes with
    // nothing in its place, and a second withdrawal finds nothing to close.
    notifier.Post(AlarmAgain);
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 3; }));
    EXPECT_EQ(m_service.Calls[2].Replaces, 42u);
    notifier.Post(Withdrawal);
    ASSERT_TRUE(WaitFor([&] { return m_service.Closed.size() == 2; }));
    notifier.Post(Withdrawal);
    notifier.Post(Failure);  // another kind: untouched by the alarm's withdrawals
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 4; }));
    EXPECT_EQ(m_service.Closed, (std::vector<quint32>{41, 42}));
    EXPECT_EQ(m_service.Calls[3].Replaces, 0u);
}

TEST_F(DBusNotifierTest, WithoutTheServiceNothingWaitsAndALaterServiceGetsAFreshNotice) {
    DBusNotifier notifier(m_client);
    QElapsedTimer timer;
    timer.start();
    notifier.Post(AlarmHigh);
    notifier.Post(AlarmAgain);
    // A blocking call would wait for D-Bus's 25 s reply time-out; a loaded machine may take
    // a while even for an asynchronous one.
    EXPECT_LT(timer.elapsed(), 5000);
    SpinFor(300);  // the bus answers that nobody has the name
    EXPECT_TRUE(m_service.Calls.empty());

    RegisterService();
    notifier.Post(Failure);
    notifier.Post(AlarmHigh);
    ASSERT_TRUE(WaitFor([&] { return m_service.Calls.size() == 2; }));
    for (const NotifyCall& call : m_service.Calls) EXPECT_EQ(call.Replaces, 0u);
}

TEST(DBusNotifierNoBusTest, ANoticeWithoutABusIsDropped) {
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/qm52-bus"), QStringLiteral("nowhere"));
    ASSERT_FALSE(none.isConnected());
    DBusNotifier notifier(none);
    QElapsedTimer timer;
    timer.start();
    notifier.Post(AlarmHigh);
    notifier.Post(AlarmHigh);
    SpinFor(50);
    EXPECT_LT(timer.elapsed(), 5000);  // far below D-Bus's 25 s reply time-out
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace
}  // namespace qm52::notify

#include "DBusNotifierTest.moc"
