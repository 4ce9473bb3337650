// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures at device pixel ratios other than 1: the same logical layout as at 1x, drawn
// at the finer resolution (no enlarged 1x pixels), for the value panel, the graph and the
// thermometer.
#include <gtest/gtest.h>

#include <QRect>
#include <cmath>

#include "display/Colour.h"
#include "display/Graph.h"
#include "display/Thermometer.h"
#include "display/ValuePanel.h"
#include "tests/display/DisplayFixture.h"

namespace qm52::test {
namespace {

using namespace display;
using measure::Colour;

constexpr Colour PaleGreen = 0x00C4FFC4;
constexpr Colour Navy = 0x00800000;
constexpr Colour Silver = 0x00C0C0C0;
constexpr Colour Black = 0x00000000;
constexpr Colour Orange = 0x000080FF;
const SystemColours System{QColor(0xEF, 0xEF, 0xEF), QColor(0, 0, 0)};
const Colour Face = FromQColor(System.ButtonFace);
const PanelContent Panel{PaleGreen, Navy, 36, QStringLiteral("22.5 °C")};
constexpr qreal Ratios[] = {1.0, 1.25, 1.5, 2.0, 3.0};

// The colour at the logical pixel (x, y): the device pixel under its centre.
Colour At(const QImage& image, int x, int y) {
    const qreal r = image.devicePixelRatio();
    return PixelColour(image, static_cast<int>((x + 0.5) * r), static_cast<int>((y + 0.5) * r));
}

// The device pixels of the panel's logical area that differ from the background, in logical
// pixels. (A picture rounded up to whole device pixels has a sliver beyond that area.)
QRectF LogicalTextBox(const QImage& image, Colour background) {
    const qreal r = image.devicePixelRatio();
    QRect box;
    for (int y = 0; y < static_cast<int>(PanelHeight * r); ++y)
        for (int x = 0; x < static_cast<int>(PanelWidth * r); ++x)
            if (PixelColour(image, x, y) != background) box |= QRect(x, y, 1, 1);
    return QRectF(box.left() / r, box.top() / r, box.width() / r, box.height() / r);
}

// Aligned 2 x 2 blocks whose pixels are not all alike: none in an enlarged 1x picture.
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

TEST(ScaleTest, ValuePanelKeepsItsLogicalLayoutAtEveryRatio) {
    const QRectF atOne = LogicalTextBox(ComposeValuePanel(Panel, 1.0), PaleGreen);
    for (const qreal ratio : Ratios) {
        const QImage panel = ComposeValuePanel(Panel, ratio);
        EXPECT_EQ(panel.devicePixelRatio(), ratio);
        EXPECT_EQ(panel.size(), QSize(static_cast<int>(std::ceil(PanelWidth * ratio)),
                                      static_cast<int>(std::ceil(PanelHeight * ratio))))
            << ratio;
        const QRectF box = LogicalTextBox(panel, PaleGreen);
        EXPECT_NEAR(box.left(), atOne.left(), 2.0) << ratio;
        EXPECT_NEAR(box.right(), atOne.right(), 2.0) << ratio;
        EXPECT_NEAR(box.top(), atOne.top(), 2.0) << ratio;
        EXPECT_NEAR(box.bottom(), atOne.bottom(), 2.0) << ratio;
        EXPECT_EQ(At(panel, 1, 1), PaleGreen);
        EXPECT_EQ(At(panel, PanelWidth - 1, PanelHeight - 1), PaleGreen);
    }
}

TEST(ScaleTest, DigitsAtTwoAreDrawnAtTheirOwnResolution) {
    const QImage one = ComposeValuePanel(Panel, 1.0);
    const QImage two = ComposeValuePanel(Panel, 2.0);
    EXPECT_EQ(MixedBlocks(one.scaled(one.size() * 2)), 0);  // what an enlarged picture shows
    EXPECT_GT(MixedBlocks(two), 100);
}

TEST(ScaleTest, GraphKeepsItsGeometryAtOtherRatios) {
    const measure::SampleHistory samples = HistoryOf({50.0L, 50.0L, 50.0L}, 20.0L, 80.0L);
    const GraphScale scale{0.0L, 100.0L};
    for (const qreal ratio : {1.5, 2.0}) {
        const QImage graph =
            ComposeGraph(samples, scale, true, {Orange, Navy, PaleGreen}, System, ratio);
        EXPECT_EQ(graph.size(), QSize(static_cast<int>(std::ceil(GraphWidth * ratio)),
                                      static_cast<int>(std::ceil(GraphHeight * ratio))));
        EXPECT_EQ(At(graph, 300, 100), Black) << ratio;   // plot area
        EXPECT_EQ(At(graph, 300, 47), Silver) << ratio;   // first grid row
        EXPECT_EQ(At(graph, 151, 100), Silver) << ratio;  // a vertical grid line
        EXPECT_EQ(At(graph, 10, 215), Face) << ratio;     // background
        EXPECT_EQ(At(graph, 35, 6), Black) << ratio;      // the top tick
        EXPECT_EQ(At(graph, 44, TempToGraphY(50.0L, scale)), Orange) << ratio;  // the curve
        EXPECT_EQ(At(graph, 44, TempToGraphY(20.0L, scale)), Navy) << ratio;    // low level
        EXPECT_EQ(At(graph, 300, 5), Face) << ratio;  // the border over the plot's top row
        // Every label still ends at x = 25.
        QRect labels;
        for (int y = 0; y < graph.height(); ++y)
            for (int x = 0; x < static_cast<int>(30 * ratio); ++x)
                if (PixelColour(graph, x, y) != Face) labels |= QRect(x, y, 1, 1);
        EXPECT_LE(labels.right() / ratio, 25.0) << ratio;
        EXPECT_GE(labels.right() / ratio, 22.0) << ratio;
    }
}

TEST(ScaleTest, ThermometerKeepsItsGeometryAtOtherRatios) {
    for (const qreal ratio : {1.5, 2.0}) {
        const QImage therm = ComposeThermometer(22.5L, ColumnNormal, ratio);
        EXPECT_EQ(therm.devicePixelRatio(), ratio);
        const int top = ColumnTop(22.5L);
        EXPECT_EQ(At(therm, 53, top + 2), ColumnNormal) << ratio;
        EXPECT_EQ(At(therm, 53, 140), ColumnNormal) << ratio;
        EXPECT_EQ(At(therm, 53, 30), TubeColor) << ratio;      // the empty tube above the column
        EXPECT_EQ(At(therm, 53, 151), ColumnNormal) << ratio;  // the bulb's centre
        EXPECT_EQ(qAlpha(therm.pixel(0, 0)), 0) << ratio;      // the scale shows through
        const QImage idle = ComposeIdleThermometer(ratio);
        EXPECT_EQ(At(idle, 53, 151), TubeColor) << ratio;
        bool shadow = false;  // peeking out below and right of the bulb
        for (int y = 0; y < idle.height(); ++y)
            for (int x = 0; x < idle.width(); ++x)
                shadow |= qAlpha(idle.pixel(x, y)) == 255 && PixelColour(idle, x, y) == ShadowColor;
        EXPECT_TRUE(shadow) << ratio;
    }
}

}  // namespace
}  // namespace qm52::test
