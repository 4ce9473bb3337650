// SPDX-License-Identifier: GPL-3.0-or-later
// Notices as the tray icon's balloon: on the icon the user has on, else on an icon of the
// notifier's own that shows only while its balloon is up; and the platform's choice of the
// notifier. Runs on Linux (offscreen) and, in the Windows build, under Wine with its tray.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>

#include "notify/qt/BalloonNotifier.h"
#include "notify/qt/DesktopNotifier.h"

namespace qm52::notify {
namespace {

constexpr int ShowMs = 100;
const Notice Alarm{NoticeKind::Alarm, true, "Temperature alarm: 31.5 °C",
                   "Above the upper level 30 °C at 14:03:07"};
const Notice Recovered{NoticeKind::Sensor, false, "Sensor recovered: 21.0 °C",
                       "Valid readings again at 14:05:00"};

// Runs the event loop until the condition holds, for up to 5 s.
bool Eventually(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

TEST(BalloonNotifierTest, WithoutTheUsersTrayIconItsOwnShowsForTheBalloonOnly) {
    BalloonNotifier notifier([] { return nullptr; }, true, ShowMs);
    EXPECT_FALSE(notifier.OwnIcon().isVisible());
    QElapsedTimer posting;
    posting.start();
    notifier.Post(Alarm);
    notifier.Post(Recovered);  // replaces the balloon, on the same icon
    // Far below any time a desktop would take to answer: the post does not wait for one.
    EXPECT_LT(posting.elapsed(), 5000);
    EXPECT_TRUE(notifier.OwnIcon().isVisible());
    EXPECT_FALSE(notifier.OwnIcon().icon().isNull());
    EXPECT_TRUE(Eventually([&] { return !notifier.OwnIcon().isVisible(); }));
}

TEST(BalloonNotifierTest, OnTheUsersTrayIconItsOwnStaysAwayAndGoes) {
    QSystemTrayIcon users;
    users.setIcon(QIcon(QPixmap(16, 16)));
    bool usersOn = false;
    BalloonNotifier notifier([&]() { return usersOn ? &users : nullptr; }, true, 60000);
    notifier.Post(Alarm);
    ASSERT_TRUE(notifier.OwnIcon().isVisible());
    // The user turns the tray icon on while the balloon is up: the next notice shows there
    // and takes the first one's icon, and its balloon, away.
    usersOn = true;
    users.show();
    notifier.Post(Recovered);
    EXPECT_FALSE(notifier.OwnIcon().isVisible());
    notifier.Post(Alarm);
    EXPECT_FALSE(notifier.OwnIcon().isVisible());
}

TEST(BalloonNotifierTest, WithoutATrayNothingShows) {
    BalloonNotifier notifier([] { return nullptr; }, false, ShowMs);
    notifier.Post(Alarm);
    EXPECT_FALSE(notifier.OwnIcon().isVisible());
}

TEST(DesktopNotifierTest, TheBalloonOnWindowsTheSessionBusElsewhere) {
    const std::unique_ptr<Notifier> notifier = MakeDesktopNotifier([] { return nullptr; });
    ASSERT_NE(notifier, nullptr);
    const bool balloon = dynamic_cast<BalloonNotifier*>(notifier.get()) != nullptr;
    EXPECT_EQ(balloon, QSysInfo::productType() == QStringLiteral("windows"));
}

}  // namespace
}  // namespace qm52::notify
