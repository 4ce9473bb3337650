// SPDX-License-Identifier: GPL-3.0-or-later
// The history's drawing read back from its pixels: a gap stays open, minute rows show as a
// band around their mean line; and the window over a real history file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <fstream>

#include "history/qt/HistoryChart.h"
#include "history/qt/HistoryWindow.h"
#include "tests/support/TestPaths.h"

namespace qm52::history {
namespace {

constexpr std::int64_t T = 1'780'000'020'000;
const QColor Red(200, 30, 30);
const QSize Size(640, 320);

// The rows of column x that the red series coloured: its line or its band over white.
std::vector<int> RedRows(const QImage& image, int x) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > c.green() + 40 && c.red() > c.blue() + 40) rows.push_back(y);
    }
    return rows;
}

ChartView View(std::int64_t spanMs) {
    ChartView view;
    view.FromMs = T;
    view.ToMs = T + spanMs;
    return view;
}

// The stretch of the value axis: a second series far from the first, in blue.
ChartSeries Stretch(std::int64_t at) {
    return {"stretch", QColor(0, 0, 200), {{at, 10, 10, 10, true}, {at + 1, 30, 30, 30, true}}};
}

TEST(HistoryChartTest, AFailedReadingAndATimeWithoutReadingsAreGapsNeverBridged) {
    ChartSeries a{"a", Red, {}};
    for (int s = 0; s < 100; ++s) {
        if (s == 40)
            a.Points.push_back({T + s * 1000, 0, 0, 0, false});  // failed
        else if (s < 60 || s >= 80)
            a.Points.push_back({T + s * 1000, 20, 20, 20, true});
    }
    ChartView view = View(100'000);
    view.MaxStepMs = 10'000;
    QImage image(Size, QImage::Format_RGB32);
    DrawHistoryChart(image, view, {a, Stretch(T + 50'000)});
    const auto at = [&](double seconds) {
        return ChartXOf(view, Size, T + static_cast<std::int64_t>(seconds * 1000));
    };
    for (double s : {10.3, 38.5, 50.5, 58.5, 85.5, 98.5})
        EXPECT_FALSE(RedRows(image, at(s)).empty()) << "a line at " << s << " s";
    for (double s : {40.0, 40.5, 62.0, 70.0, 78.0})
        EXPECT_TRUE(RedRows(image, at(s)).empty()) << "a gap at " << s << " s";
    // The same readings without the failure and the pause: one line all along.
    ChartSeries whole{"a", Red, {}};
    for (int s = 0; s < 100; ++s) whole.Points.push_back({T + s * 1000, 20, 20, 20, true});
    DrawHistoryChart(image, view, {whole, Stretch(T + 50'000)});
    for (double s : {40.0, 40.5, 62.0, 70.0, 78.0})
        EXPECT_FALSE(RedRows(image, at(s)).empty()) << "a line at " << s << " s";
}

TEST(HistoryChartTest, MinuteRowsDrawABandAroundTheirMeanLine) {
    // A day of minutes: 15 to 25 degrees about a mean of 20, and a constant line of raw points
    // beside it for the height of a line.
    ChartSeries minutes{"a", Red, {}};
    for (int m = 0; m < 24 * 60; ++m)
        minutes.Points.push_back({T + m * 60'000LL + 30'000, 15, 20, 25, true});
    ChartView view = View(24 * 3600'000LL);
    view.MaxStepMs = 90'000;
    QImage image(Size, QImage::Format_RGB32);
    DrawHistoryChart(image, view, {minutes, Stretch(T)});
    const QRect plot = ChartPlotArea(Size);
    const int x = plot.left() + plot.width() / 2;
    const auto band = RedRows(image, x);
    ASSERT_FALSE(band.empty());
    // 10 of the axis' 20 degrees (10 to 30): half the plot's height, give or take the ends.
    const int height = band.back() - band.front() + 1;
    EXPECT_NEAR(height, plot.height() / 2, 4);
    EXPECT_EQ(static_cast<int>(band.size()), height) << "the band has no holes";
    // The mean line in the series' own colour, in the band's middle; the band is lighter.
    int lineRow = -1;
    for (int y : band)
        if (image.pixelColor(x, y) == Red) lineRow = y;
    EXPECT_NEAR(lineRow, (band.front() + band.back()) / 2, 2);
    EXPECT_NE(image.pixelColor(x, band.front() + 2), Red);
}

TEST(HistoryChartTest, TheAlarmLevelsAreDrawnWhereTheyFall) {
    ChartView view = View(3600'000);
    view.LowLevel = 15.0;
    view.HighLevel = 500.0;  // outside the value range: left out
    QImage image(Size, QImage::Format_RGB32);
    DrawHistoryChart(image, view, {Stretch(T + 1000)});
    const QRect plot = ChartPlotArea(Size);
    int blueRows = 0, redRows = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        const QColor c = image.pixelColor(plot.left() + 3, y);
        blueRows += c == view.LowLevelColour;
        redRows += c == view.HighLevelColour;
    }
    EXPECT_EQ(blueRows, 1);
    EXPECT_EQ(redRows, 0);
}

// The window over a history file: ranges, zoom, pan, a switched-off sensor and its export.
class HistoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HistoryStore store(HistoryPath(dir.Path() + "/"), Connection::Mode::ReadWrite);
        std::vector<Record> records;
        for (std::int64_t t = now - 2 * 3600'000; t < now; t += 1000) {
            records.push_back({t, "28FF0000000001A1", 20, 20, Quality::Valid, ""});
            records.push_back({t, "10FF0000000002B2", 25, 25, Quality::Valid, ""});
        }
        store.Append(records);
    }
    std::unique_ptr<HistoryWindow> Open() {
        auto window = std::make_unique<HistoryWindow>(
            HistoryPath(dir.Path() + "/"), measurement, [this] { return trouble; }, nullptr,
            [this] { return now; });
        window->resize(800, 500);
        window->show();
        return window;
    }

    test::TempDir dir;
    measure::Measurement measurement;
    std::string trouble;
    std::int64_t now = T + 100 * 3600'000LL;
};

TEST_F(HistoryWindowTest, RangesZoomPanAndSwitchedSensors) {
    auto window = Open();
    EXPECT_EQ(window->View().ToMs - window->View().FromMs, 24 * 3600'000LL);  // a day at first
    window->ShowLast(3600'000);
    EXPECT_EQ(window->View().FromMs, now - 3600'000);
    ASSERT_NE(window->SensorBox("28FF0000000001A1"), nullptr);
    ASSERT_NE(window->SensorBox("10FF0000000002B2"), nullptr);

    window->Zoom(0.5, now - 1800'000);
    EXPECT_EQ(window->View().ToMs - window->View().FromMs, 1800'000);
    const std::int64_t from = window->View().FromMs;
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &left);
    EXPECT_EQ(window->View().FromMs, from - 180'000);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &end);
    EXPECT_EQ(window->View().ToMs, now);

    window->ShowAll();
    EXPECT_EQ(window->View().FromMs, now - 2 * 3600'000);

    window->ShowLast(3600'000);
    window->SensorBox("10FF0000000002B2")->setChecked(false);
    const std::string file = dir.File("shown.csv");
    ASSERT_TRUE(window->ExportShown(QString::fromStdString(file)));
    std::ifstream in(file);
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(header, "time,28FF0000000001A1");
    EXPECT_EQ(first.substr(first.find(',')), ",20");
}

TEST_F(HistoryWindowTest, TellsTheWritersTroubleAndAMissingHistory) {
    trouble = "disk full";
    auto window = Open();
    EXPECT_TRUE(window->StateText().contains("disk full")) << window->StateText().toStdString();
    trouble.clear();
    auto empty = std::make_unique<HistoryWindow>(HistoryPath(dir.Path() + "/missing/"), measurement,
                                                 nullptr, nullptr, [this] { return now; });
    EXPECT_TRUE(empty->StateText().contains("No history")) << empty->StateText().toStdString();
}

}  // namespace
}  // namespace qm52::history
