// SPDX-License-Identifier: GPL-3.0-or-later
// The composed graph and thermometer, checked by their pixels: scale and row mapping,
// labels, grid scroll, curve segments, border width, column rows and bulbs.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <set>
#include <string>
#include <vector>

#include "display/Colour.h"
#include "display/Fonts.h"
#include "display/Graph.h"
#include "display/Thermometer.h"
#include "tests/display/DisplayFixture.h"

namespace qm52::test {
namespace {

using namespace display;
using measure::Colour;
using measure::Temp;

constexpr Colour Silver = 0x00C0C0C0;
constexpr Colour Black = 0x00000000;
constexpr Colour Orange = 0x000080FF;
constexpr Colour Blue = 0x00FF0000;
constexpr Colour Red = 0x000000FF;
const SystemColours System{QColor(0xEF, 0xEF, 0xEF), QColor(0, 0, 0)};
const Colour Face = FromQColor(System.ButtonFace);
const CurveColors Curves{Orange, Blue, Red};
constexpr int RowSpacing = 41;

TEST(GraphScaleTest, TempToGraphYRoundsHalvesToEvenAndClamps) {
    const GraphScale scale{20.0L, 30.0L};
    const std::pair<Temp, int> cases[] = {
        {20.0L, 211}, {30.0L, 6}, {25.0L, 108}, {40.0L, 5}, {0.0L, 212}};
    for (auto [t, row] : cases) EXPECT_EQ(TempToGraphY(t, scale), row) << static_cast<double>(t);
}

TEST(GraphScaleTest, ChooseScale) {
    struct Case {
        const char* what;
        measure::SampleHistory samples;
        bool autoScale;
        Temp bottom, top;
    };
    const Case cases[] = {
        {"automatic, no samples", measure::SampleHistory{}, true, -55.0L, 125.0L},
        {"automatic, 20 to 29", HistoryOf({29.0L, 20.0L}), true, 19.5L, 29.5L},
        {"automatic, at the range's ends", HistoryOf({125.0L, -55.0L}), true, -55.0L, 125.0L},
        {"manual", HistoryOf({29.0L, 20.0L}), false, -10.0L, 40.0L},
        // Readings beyond the top only: clamping would leave nothing between the ends.
        {"automatic, all above 125", HistoryOf({127.0L, 126.0L}), true, 125.5L, 127.5L},
    };
    for (const Case& c : cases) {
        const GraphScale scale = ChooseScale(c.samples, c.autoScale, -10.0L, 40.0L);
        EXPECT_EQ(scale.Bottom, c.bottom) << c.what;
        EXPECT_EQ(scale.Top, c.top) << c.what;
    }
}

// The label area [0, 25) x [top, top + line height) must show exactly `text` ending at x = 25
// on the button face; the reference is the text drawn there on its own.
void ExpectLabel(const QImage& graph, const QString& text, int top) {
    const QFont font = DefaultFont();
    const QFontMetrics metrics(font);
    QImage reference(graph.size(), graph.format());
    reference.fill(System.ButtonFace);
    {
        QPainter painter(&reference);
        painter.setFont(font);
        painter.setPen(System.WindowText);
        painter.drawText(QPoint(25 - metrics.horizontalAdvance(text), top + metrics.ascent()),
                         text);
    }
    int inked = 0;
    for (int y = top; y < top + metrics.height() && y < graph.height(); ++y)
        for (int x = 0; x < 25; ++x) {
            ASSERT_EQ(graph.pixel(x, y), reference.pixel(x, y))
                << text.toStdString() << " at " << x << "," << y;
            inked += PixelColour(graph, x, y) != Face;
        }
    EXPECT_GT(inked, 10) << text.toStdString();
}

TEST(GraphLabelTest, LabelsAndTheirTopRows) {
    struct Case {
        const char* what;
        measure::SampleHistory samples;
        std::vector<const char*> labels;
    };
    const Case cases[] = {
        {"no samples",
         measure::SampleHistory{},
         {"125.0", "89.0", "53.0", "17.0", "-19.0", "-55.0"}},
        {"extremes 20.0 and 29.0",
         HistoryOf({29.0L, 20.0L}),
         {"29.5", "27.5", "25.5", "23.5", "21.5", "19.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage graph =
            ComposeGraph(c.samples, ChooseScale(c.samples, true, 0, 0), false, Curves, System);
        ASSERT_EQ(graph.size(), QSize(GraphWidth, GraphHeight));
        for (int m = 0; m < 6; ++m) {
            ExpectLabel(graph, QString::fromLatin1(c.labels[m]), RowSpacing * m);
            // The tick from x = 33 up to 38, on the label's row + 6.
            EXPECT_EQ(PixelColour(graph, 33, RowSpacing * m + 6), Black);
            EXPECT_EQ(PixelColour(graph, 37, RowSpacing * m + 6), Black);
            EXPECT_EQ(PixelColour(graph, 38, RowSpacing * m + 6), Face);
        }
    }
}

// Silver columns on a row between the plot's top and the first horizontal grid line.
std::set<int> GridColumns(const QImage& graph) {
    std::set<int> columns;
    for (int x = 0; x < graph.width(); ++x)
        if (PixelColour(graph, x, 20) == Silver) columns.insert(x);
    return columns;
}

TEST(GraphGridTest, VerticalLinesScrollOnceTheHistoryIsNearlyFull) {
    struct Case {
        int count;
        std::uint8_t sampleIndex;
        std::set<int> columns;
    };
    const Case cases[] = {
        {2, 0, {40, 151, 262, 373, 484}},
        {138, 137, {40, 151, 262, 373, 484}},
        {139, 1, {147, 258, 369, 480, 591}},  // offset 4
        {140, 10, {111, 222, 333, 444, 555}},
    };
    for (const Case& c : cases) {
        // Readings and levels at the bottom, so no curve crosses the row looked at; with
        // control on, the border is 1 pixel wide and leaves column 40 visible.
        const auto samples = ConstantHistory(c.count, 0.0L, 0.0L, 0.0L, c.sampleIndex);
        const QImage graph = ComposeGraph(samples, {0.0L, 100.0L}, true, Curves, System);
        EXPECT_EQ(GridColumns(graph), c.columns) << c.count << " samples";
    }
    // The horizontal lines.
    const QImage graph =
        ComposeGraph(measure::SampleHistory{}, {0.0L, 100.0L}, false, Curves, System);
    for (int row : {47, 88, 129, 170}) {
        EXPECT_EQ(PixelColour(graph, 100, row), Silver) << row;
        EXPECT_EQ(PixelColour(graph, 100, row + 1), Black) << row;
        EXPECT_EQ(PixelColour(graph, 598, row), Silver) << row;
        EXPECT_EQ(PixelColour(graph, 599, row), Black) << row;  // the line stops before W - 1
    }
}

std::set<int> ColumnsOf(const QImage& graph, int row, Colour colour) {
    std::set<int> columns;
    for (int x = 0; x < graph.width(); ++x)
        if (PixelColour(graph, x, row) == colour) columns.insert(x);
    return columns;
}

TEST(GraphCurveTest, SegmentsOfThreeSamples) {
    // Scale 0 to 205: row = 211 - t. Entry 0 on row 50, entry 1 on 100, entry 2 on 150;
    // the low level on row 200, the high one on row 20.
    const auto samples = HistoryOf({161.0L, 111.0L, 61.0L}, 11.0L, 191.0L);
    const QImage graph = ComposeGraph(samples, {0.0L, 205.0L}, true, Curves, System);

    // Temperature: (48, 50) to (46, 100), then (44, 100) to (42, 150), 3 pixels wide.
    EXPECT_EQ(ColumnsOf(graph, 75, Orange), (std::set<int>{46, 47, 48}));
    EXPECT_EQ(ColumnsOf(graph, 125, Orange), (std::set<int>{42, 43, 44}));
    for (int row = 0; row < 49; ++row) EXPECT_TRUE(ColumnsOf(graph, row, Orange).empty()) << row;
    for (int row = 152; row < GraphHeight; ++row)
        EXPECT_TRUE(ColumnsOf(graph, row, Orange).empty()) << row;

    // Levels: (48, y) to (44, y) and (44, y) to (40, y), each without its end point.
    const std::set<int> levelColumns{41, 42, 43, 44, 45, 46, 47, 48};
    EXPECT_EQ(ColumnsOf(graph, 200, Blue), levelColumns);
    EXPECT_EQ(ColumnsOf(graph, 20, Red), levelColumns);
}

TEST(GraphCurveTest, NewestSampleOfAFullHistoryIsAtTheRightEnd) {
    const auto samples = ConstantHistory(140, 50.0L, 0.0L, 0.0L, 0);
    const QImage graph = ComposeGraph(samples, {0.0L, 100.0L}, false, Curves, System);
    const int row = TempToGraphY(50.0L, {0.0L, 100.0L});
    const std::set<int> columns = ColumnsOf(graph, row, Orange);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(*columns.rbegin(), 597);  // x = 596 plus half the pen
}

TEST(GraphBorderTest, WidthIsWhatTheLastCurveLeft) {
    struct Case {
        const char* what;
        measure::SampleHistory samples;
        bool controlT;
        int width;
    };
    const Case cases[] = {
        {"temperature curve only", HistoryOf({50.0L, 50.0L}), false, 3},
        {"level curves last", HistoryOf({50.0L, 50.0L}), true, 1},
        {"one sample, no curve", HistoryOf({50.0L}), false, 1},
    };
    for (const Case& c : cases) {
        const QImage graph = ComposeGraph(c.samples, {0.0L, 100.0L}, c.controlT, Curves, System);
        // A 3-pixel border at rows 5 and 212 and column 39 covers the plot's outer rows and
        // its first column.
        const Colour edge = c.width == 3 ? Face : Black;
        EXPECT_EQ(PixelColour(graph, 300, 6), edge) << c.what;
        EXPECT_EQ(PixelColour(graph, 300, 211), edge) << c.what;
        EXPECT_EQ(PixelColour(graph, 300, 7), Black) << c.what;
        EXPECT_EQ(PixelColour(graph, 40, 100), c.width == 3 ? Face : Silver) << c.what;
        EXPECT_EQ(PixelColour(graph, 300, 5), Face) << c.what;
    }
}

// The topmost row at column 53 in the colour, or -1.
int TopRowOf(const QImage& image, Colour colour) {
    for (int y = 0; y < image.height(); ++y)
        if (qAlpha(image.pixel(53, y)) == 255 && PixelColour(image, 53, y) == colour) return y;
    return -1;
}

TEST(ThermometerTest, ColumnRows) {
    struct Case {
        Temp t;
        int row;  // where the column's line ends
    };
    const Case cases[] = {{22.5L, 87}, {0.0L, 105},   {125.0L, 7},
                          {125.5L, 7}, {-55.0L, 148}, {-25.0L, 125}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColumnTop(c.t), c.row) << static_cast<double>(c.t);
        const QImage therm = ComposeThermometer(c.t, ColumnNormal);
        ASSERT_EQ(therm.size(), QSize(ThermWidth, ThermHeight));
        if (c.t > -55.0L) {
            // The round end reaches one row higher: the top lies on the scale's mark.
            EXPECT_EQ(TopRowOf(therm, ColumnNormal), c.row - 1) << static_cast<double>(c.t);
            if (c.row - 2 >= 6) {  // the empty tube above it
                EXPECT_EQ(PixelColour(therm, 53, c.row - 2), TubeColor) << static_cast<double>(c.t);
            }
        } else {
            EXPECT_GE(TopRowOf(therm, ColumnNormal), 145);  // nothing above the bulb
        }
        EXPECT_EQ(PixelColour(therm, 53, 151), ColumnNormal);  // the bulb
        EXPECT_EQ(qAlpha(therm.pixel(20, 60)), 0);             // the scale shows through
    }
}

TEST(ThermometerTest, IdleBulbIsGreyWithAShadowAndThereIsNoColumn) {
    const QImage therm = ComposeIdleThermometer();
    EXPECT_EQ(PixelColour(therm, 53, 151), TubeColor);
    EXPECT_EQ(PixelColour(therm, 53, 156), ShadowColor);  // shadow shows below ...
    EXPECT_EQ(PixelColour(therm, 63, 151), ShadowColor);  // ... and right of the bulb
    EXPECT_EQ(qAlpha(therm.pixel(43, 146)), 0);           // left of it nothing
    for (int y = 6; y <= 146; ++y) EXPECT_EQ(PixelColour(therm, 53, y), TubeColor) << y;
    EXPECT_EQ(qAlpha(therm.pixel(53, 5)), 0);
}

TEST(ThermometerTest, ColumnColour) {
    struct Case {
        const char* what;
        Temp t;
        bool controlT;
        Colour colour;
    };
    const Case cases[] = {
        {"in range", 20.0L, true, ColumnNormal},
        {"equal to the low level", 10.0L, true, ColumnNormal},
        {"equal to the high level", 30.0L, true, ColumnNormal},
        {"below, control on", 9.9L, true, ColumnLow},
        {"above, control on", 30.1L, true, ColumnHigh},
        {"below, control off", 9.9L, false, ColumnNormal},
        {"above, control off", 30.1L, false, ColumnNormal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnColor(c.t, c.controlT, 10.0L, 30.0L), c.colour) << c.what;
    EXPECT_EQ(ColumnColor(20.0L, true, 25.0L, 15.0L), ColumnHigh);  // both hold: red wins
}

}  // namespace
}  // namespace qm52::test
