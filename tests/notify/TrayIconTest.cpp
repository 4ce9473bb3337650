// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon: tooltip and picture follow the status, a click asks for the window.
#include <gtest/gtest.h>

#include <QImage>

#include "display/Resources.h"
#include "notify/qt/TrayIcon.h"

namespace qm52::notify {
namespace {

constexpr int Size = 32;

QImage Picture(const QIcon& icon) { return icon.pixmap(Size, Size).toImage(); }

// The tile's colour just inside its top edge, where no digit reaches.
QRgb TileColour(const QIcon& icon) { return Picture(icon).pixel(Size / 2, 2) & 0xFFFFFF; }

TEST(TrayIconTest, ToolTipAndPictureFollowTheStatus) {
    int toggles = 0;
    TrayIcon tray([&toggles] { ++toggles; });
    EXPECT_EQ(tray.Icon().toolTip(), "QM52: stopped");
    EXPECT_EQ(Picture(tray.Icon().icon()), Picture(display::ProgramIcon()));

    const TrayStatus measuring{TrayState::Measuring, "23", "QM52: 22.5 °C, measuring"};
    tray.Show(measuring);
    EXPECT_EQ(tray.Icon().toolTip(), QString::fromUtf8("QM52: 22.5 °C, measuring"));
    EXPECT_EQ(TileColour(tray.Icon().icon()), 0x2E7D32u);

    tray.Show({TrayState::Alarm, "31", "QM52: 31.0 °C, alarm"});
    EXPECT_EQ(TileColour(tray.Icon().icon()), 0xC62828u);
    tray.Show({TrayState::Error, "!", "QM52: sensor error (last 31.0 °C)"});
    EXPECT_EQ(TileColour(tray.Icon().icon()), 0xE65C00u);
    EXPECT_EQ(tray.Icon().toolTip(), QString::fromUtf8("QM52: sensor error (last 31.0 °C)"));

    // The value is on the picture: another number, another picture, at every size.
    const QIcon at23 = TrayIconOf(measuring);
    const QIcon at24 = TrayIconOf({TrayState::Measuring, "24", "QM52: 24.0 °C, measuring"});
    for (int size : {16, 22, 32, 64})
        EXPECT_NE(at23.pixmap(size, size).toImage(), at24.pixmap(size, size).toImage()) << size;
    // White digits on the tile.
    const QImage digits = Picture(at23);
    bool white = false;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) white |= (digits.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(white);

    tray.Show(TrayStatusOf(DisplayState{}));
    EXPECT_EQ(Picture(tray.Icon().icon()), Picture(display::ProgramIcon()));
    EXPECT_EQ(toggles, 0);
}

TEST(TrayIconTest, AClickAsksForTheWindowOtherActivationsDoNot) {
    int toggles = 0;
    TrayIcon tray([&toggles] { ++toggles; });
    emit tray.Icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(toggles, 1);
    emit tray.Icon().activated(QSystemTrayIcon::Context);
    emit tray.Icon().activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(toggles, 1);
    emit tray.Icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(toggles, 2);
}

}  // namespace
}  // namespace qm52::notify
