// SPDX-License-Identifier: GPL-3.0-or-later
// The history's drawing as a plain function into a QImage: a time axis with local dates and
// times, a value axis, per sensor a min-max band and its mean line, gaps left open, the alarm
// levels and a cursor with its time and values. The window shows it; tests read its pixels.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qm52::history {

// A reading (Low = Mean = High) or a minute row; not Valid: a failed reading, a gap.
struct ChartPoint {
    std::int64_t TimeMs = 0;
    double Low = 0.0;
    double Mean = 0.0;
    double High = 0.0;
    bool Valid = true;
};

struct ChartSeries {
    QString Name;
    QColor Colour;
    std::vector<ChartPoint> Points;  // in time order
};

struct ChartView {
    std::int64_t FromMs = 0;
    std::int64_t ToMs = 1;
    // Two points further apart than this are not joined: nothing was measured between.
    std::int64_t MaxStepMs = 10'000;
    std::optional<double> LowLevel;  // the alarm levels, drawn when inside the value range
    std::optional<double> HighLevel;
    std::optional<std::int64_t> CursorMs;
    QColor LowLevelColour{0, 0, 255};
    QColor HighLevelColour{255, 0, 0};
};

// The plot area inside an image of that size: the axes' labels take the rest.
QRect ChartPlotArea(const QSize& size);

// The time at x in the plot area of a view drawn into an image of that size, and back.
std::int64_t ChartTimeAt(const ChartView& view, const QSize& size, int x);
int ChartXOf(const ChartView& view, const QSize& size, std::int64_t timeMs);

// Draws series (each in its own colour) over the whole image.
void DrawHistoryChart(QImage& image, const ChartView& view, const std::vector<ChartSeries>& series);

}  // namespace qm52::history
