// SPDX-License-Identifier: GPL-3.0-or-later
// The main window under QT_SCALE_FACTOR (the test runs at 1, 1.5 and 2): its pictures are
// composed at the window's device pixel ratio, the controls keep their logical geometry,
// and what the panel shows at 2 is not an enlarged 1x picture. At 1 the panel on screen is
// exactly the 1x composition.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "display/PaintBox.h"
#include "display/Thermometer.h"
#include "display/ValuePanel.h"
#include "shell/MainWindow.h"
#include "tests/display/DisplayFixture.h"

namespace qm52::test {
namespace {

// Aligned 2 x 2 blocks whose pixels are not all alike.
int MixedBlocks(const QImage& image) {
    int mixed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            mixed += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                     image.pixel(x + 1, y + 1) != p;
        }
    return mixed;
}

QSize DeviceSize(int width, int height, qreal ratio) {
    return {static_cast<int>(std::ceil(width * ratio)),
            static_cast<int>(std::ceil(height * ratio))};
}

class WindowScaleTest : public DisplayStateTest {};

TEST_F(WindowScaleTest, PicturesFollowTheWindowsRatioInTheSameLogicalPlaces) {
    const qreal ratio = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    shell::MainWindow w(std::make_unique<CountingSound>());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_DOUBLE_EQ(w.devicePixelRatioF(), ratio);

    w.Colours().NormalColor = 0x00C4FFC4;  // navy on pale green
    w.ValuePanel().SetFontColor(0x00800000);
    PublishSamples(w.SharedMeasurement(), HistoryOf({22.5L, 29.0L, 20.0L}));
    w.SharedMeasurement().ProcessState = measure::ProcessRunning;
    w.UpdateDisplay();

    const QWidget* client = w.centralWidget();
    const auto placed = [client](const QWidget* widget) {
        return QRect(widget->mapTo(client, QPoint()), widget->size());
    };
    EXPECT_EQ(placed(w.PanelView()), QRect(114, 242, 277, 141));
    EXPECT_EQ(placed(w.GraphView()), QRect(17, 7, 600, 218));
    EXPECT_EQ(w.ThermometerView->size(), QSize(73, 157));
    EXPECT_EQ(client->size(), QSize(641, 427));

    const QImage panel = w.PanelView()->Image();
    EXPECT_EQ(panel.devicePixelRatio(), ratio);
    EXPECT_EQ(panel.size(), DeviceSize(277, 141, ratio));
    EXPECT_EQ(w.GraphView()->Image().size(), DeviceSize(600, 218, ratio));
    EXPECT_EQ(w.ThermometerView->Image().size(), DeviceSize(73, 157, ratio));
    EXPECT_EQ(w.ThermometerView->Image().devicePixelRatio(), ratio);

    // The thermometer's scale: drawn at the ratio, its tube and marks in the same logical
    // places (the mark of 0 degrees on row 104, as the asset has it).
    const QImage scale = w.ThermBG->Image();
    EXPECT_EQ(scale.devicePixelRatio(), ratio);
    EXPECT_EQ(scale.size(), DeviceSize(53, 156, ratio));
    const auto at = [&scale, ratio](qreal x, qreal y) {
        return QColor::fromRgba(
            scale.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
    };
    EXPECT_EQ(at(43.5, 80.5), QColor(0xE0, 0xE0, 0xE0)) << "inside the tube";
    EXPECT_EQ(at(33.5, 104.5), QColor(Qt::black)) << "the mark of 0 degrees";
    EXPECT_EQ(at(33.5, 102.5).alpha(), 0) << "between two marks";
    if (ratio == 2.0) {
        EXPECT_GT(MixedBlocks(scale), 20) << "labels and the tube's top are not enlarged 1x pixels";
    }

    // What the panel's view paints on the screen.
    const QImage shown = w.PanelView()->grab().toImage();
    EXPECT_EQ(shown.size(), DeviceSize(277, 141, ratio));
    if (ratio == 1.0) {
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                  display::ComposeValuePanel(w.ValuePanel().Content())
                      .convertToFormat(QImage::Format_RGB32));
    }
    if (ratio == 2.0) {
        EXPECT_GT(MixedBlocks(shown), 100);
    }
}

}  // namespace
}  // namespace qm52::test
