// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/qt/HistoryChart.h"

#include <QDateTime>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qm52::history {

namespace {

// Draws time series into an image and converts between pixels and times. DrawHistoryChart first
// reduces each series to one Column per pixel of the plot area, takes the value range from those
// columns, and then paints grid, axes, levels, series and cursor in that order, later layers
// covering earlier ones. ChartPlotArea is the shared geometry: drawing, ChartTimeAt and ChartXOf
// all start from it, so a mouse position and a drawn point agree. The view must span more than
// zero milliseconds, because its length is a divisor.
constexpr int LeftMargin = 56;
constexpr int RightMargin = 12;
constexpr int TopMargin = 10;
constexpr int BottomMargin = 34;
constexpr int MinTickSpacing = 90;  // pixels between time labels at least

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;

// One pixel column of a series: what its points span and how it joins its neighbours.
struct Column {
    bool Filled = false;
    double Low = 0.0;
    double High = 0.0;
    double MeanSum = 0.0;
    int Count = 0;
    int FirstSegment = 0;  // the run of joined points its first and last point belong to
    int LastSegment = 0;
    // Only for a Filled column; Count is 0 otherwise. Each point weighs the same.
    double Mean() const { return MeanSum / Count; }
};

// Sorts the points into pixel columns and numbers the unbroken runs they belong to. The points
// must be in time order, since a gap is found by comparing each with the one before. For an hour
// over 720 pixels a column covers 5000 ms, so a point 12000 ms after FromMs falls into column 2.
std::vector<Column> Columns(const ChartView& view, const QRect& plot, const ChartSeries& series) {
    std::vector<Column> columns(static_cast<std::size_t>(plot.width()));
    const double msPerPixel = static_cast<double>(view.ToMs - view.FromMs) / plot.width();
    int segment = 0;
    std::optional<std::int64_t> last;
    for (const ChartPoint& p : series.Points) {
        if (!p.Valid) {
            // An invalid point ends the run. Forgetting the last time keeps the next valid point
            // from counting the same gap a second time.
            ++segment;
            last.reset();
            continue;
        }
        // Runs are counted before points outside the view are skipped, so a line entering at the
        // left edge has the right segment.
        if (last && p.TimeMs - *last > view.MaxStepMs) ++segment;
        last = p.TimeMs;
        if (p.TimeMs < view.FromMs || p.TimeMs >= view.ToMs) continue;
        const auto index = static_cast<std::size_t>((p.TimeMs - view.FromMs) / msPerPixel);
        // The min guards the last column against a quotient that rounds up to the plot's width.
        Column& c = columns[std::min(index, columns.size() - 1)];
        if (!c.Filled) {
            // MeanSum and Count start at zero because the lines below add this first point like
            // the others.
            c = {true, p.Low, p.High, 0.0, 0, segment, segment};
        }
        c.Low = std::min(c.Low, p.Low);
        c.High = std::max(c.High, p.High);
        c.MeanSum += p.Mean;
        ++c.Count;
        c.LastSegment = segment;
    }
    return columns;
}

// A step of 1, 2 or 5 times a power of ten giving about `wanted` steps over span.
double NiceStep(double span, int wanted) {
    // span must be positive for the logarithm. A span of 4.6 with 6 wanted gives raw 0.77 and
    // power 0.1; 0.1, 0.2 and 0.5 are too small, so the result is 1.
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

// A label distance and the Qt date format for it. From a day on, Ms only selects a calendar unit
// in TickTimes: 30 days stand for a month, 91 for three months, 365 for a year.
struct TimeStep {
    std::int64_t Ms;
    const char* Format;
};

// The first step whose labels stand MinTickSpacing apart.
TimeStep ChooseTimeStep(std::int64_t spanMs, int width) {
    static constexpr TimeStep steps[] = {
        {Second, "HH:mm:ss"},   {5 * Second, "HH:mm:ss"},   {15 * Second, "HH:mm:ss"},
        {Minute, "HH:mm"},      {5 * Minute, "HH:mm"},      {15 * Minute, "HH:mm"},
        {Hour, "HH:mm"},        {3 * Hour, "dd.MM. HH:mm"}, {6 * Hour, "dd.MM. HH:mm"},
        {Day, "ddd dd.MM."},    {7 * Day, "dd.MM.yyyy"},    {30 * Day, "MMM yyyy"},
        {91 * Day, "MMM yyyy"}, {365 * Day, "yyyy"},
    };
    // For a day over 832 pixels, one hour gives about 35 pixels and three hours 104, so three
    // hours is chosen.
    for (const TimeStep& step : steps)
        if (static_cast<double>(step.Ms) / spanMs * width >= MinTickSpacing) return step;
    // For spans too long even for yearly labels at that distance, the longest step is used.
    return steps[std::size(steps) - 1];
}

// The label times of a step in local time: whole units of the step (midnights, first days of
// months and years from a day on).
std::vector<std::int64_t> TickTimes(std::int64_t from, std::int64_t to, const TimeStep& step) {
    std::vector<std::int64_t> ticks;
    if (step.Ms < Day) {
        const std::int64_t offset =
            static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(from).offsetFromUtc()) * 1000;
        // Rounds up in local time, then shifts back. At UTC+1 with a step of three hours, 10:20
        // UTC is 11:20 local, so the first label is 12:00 local, 11:00 UTC. A step falling exactly
        // on from is passed over.
        std::int64_t t = ((from + offset) / step.Ms + 1) * step.Ms - offset;
        for (; t < to && ticks.size() < 200; t += step.Ms) ticks.push_back(t);
        return ticks;
    }
    // Steps of a day or more walk calendar dates, because months differ in length and a day with a
    // clock change does not have 24 hours.
    QDate date = QDateTime::fromMSecsSinceEpoch(from).date();
    const int days = static_cast<int>(step.Ms / Day);
    // Moves back to the start of the unit, which may lie before from; the loop drops such a date.
    // For a week, a Wednesday (day 3) moves back two days to Monday.
    if (days >= 365)
        date = QDate(date.year(), 1, 1);
    else if (days >= 30)
        date = QDate(date.year(), date.month(), 1);
    else if (days == 7)
        date = date.addDays(1 - date.dayOfWeek());  // Mondays
    for (int n = 0; n < 400; ++n) {
        const std::int64_t t = QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
        if (t >= to) break;
        if (t >= from) ticks.push_back(t);
        // The integer division turns the step into calendar units: 91 / 30 is 3 months.
        if (days >= 365)
            date = date.addYears(days / 365);
        else if (days >= 30)
            date = date.addMonths(days / 30);
        else
            date = date.addDays(days);
    }
    return ticks;
}

}  // namespace

QRect ChartPlotArea(const QSize& size) {
    // At least one pixel each way, since callers divide by the width even for an image smaller
    // than the margins.
    return QRect(LeftMargin, TopMargin, std::max(1, size.width() - LeftMargin - RightMargin),
                 std::max(1, size.height() - TopMargin - BottomMargin));
}

std::int64_t ChartTimeAt(const ChartView& view, const QSize& size, int x) {
    const QRect plot = ChartPlotArea(size);
    // An x outside the plot is not clamped and gives a time before FromMs or after ToMs.
    const double share = static_cast<double>(x - plot.left()) / plot.width();
    return view.FromMs + static_cast<std::int64_t>(share * (view.ToMs - view.FromMs));
}

int ChartXOf(const ChartView& view, const QSize& size, std::int64_t timeMs) {
    const QRect plot = ChartPlotArea(size);
    const double share =
        static_cast<double>(timeMs - view.FromMs) / static_cast<double>(view.ToMs - view.FromMs);
    // Rounds down, as Columns does, so a time maps to the pixel column that holds its points.
    return plot.left() + static_cast<int>(std::floor(share * plot.width()));
}

void DrawHistoryChart(QImage& image, const ChartView& view,
                      const std::vector<ChartSeries>& series) {
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRect plot = ChartPlotArea(image.size());

    // Kept in the order of series; the range, the drawing and the cursor's values all use these
    // same columns.
    std::vector<std::vector<Column>> columns;
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const ChartSeries& s : series) {
        columns.push_back(Columns(view, plot, s));
        for (const Column& c : columns.back()) {
            if (!c.Filled) continue;
            low = std::min(low, c.Low);
            high = std::max(high, c.High);
        }
    }
    // True only when no column is filled; the empty chart then gets an axis from 0 to 30.
    if (low > high) {
        low = 0.0;
        high = 30.0;
    }
    // At least one unit is assumed, so a flat series still gives a positive step. Values from 18.3
    // to 22.9 give a step of 1 and, rounded outward, an axis from 18 to 23.
    const double yStep = NiceStep(std::max(high - low, 1.0), 6);
    low = std::floor(low / yStep) * yStep;
    high = std::ceil(high / yStep) * yStep;
    // A flat series lying exactly on a multiple of the step rounds to the same value both ways;
    // without this yOf would divide by zero.
    if (high <= low) high = low + yStep;
    const auto yOf = [&](double value) {
        // Image rows grow downward: low lands on the bottom row and high on the top row of the
        // plot.
        return plot.bottom() - (value - low) / (high - low) * (plot.height() - 1);
    };

    // The grid and the value axis.
    painter.setPen(QColor(225, 225, 225));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    // The half step of tolerance keeps the top line when repeated adding overshoots high slightly.
    for (double v = low; v <= high + yStep / 2; v += yStep) {
        const int y = static_cast<int>(std::lround(yOf(v)));
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, y - 8, LeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(v, 'g', 6));
    }
    // The time axis: local dates and times.
    const TimeStep step = ChooseTimeStep(view.ToMs - view.FromMs, plot.width());
    for (std::int64_t t : TickTimes(view.FromMs, view.ToMs, step)) {
        const int x = ChartXOf(view, image.size(), t);
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(Qt::black);
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
        painter.drawText(
            QRect(x - 60, plot.bottom() + 6, 120, 14), Qt::AlignHCenter,
            QDateTime::fromMSecsSinceEpoch(t).toString(QString::fromLatin1(step.Format)));
    }
    painter.setPen(Qt::black);
    // A rectangle's outline reaches one pixel beyond its size to the right and below, hence the
    // smaller one.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    const QString span = QDateTime::fromMSecsSinceEpoch(view.FromMs).toString("yyyy-MM-dd HH:mm") +
                         QStringLiteral(" – ") +
                         QDateTime::fromMSecsSinceEpoch(view.ToMs).toString("yyyy-MM-dd HH:mm");
    painter.drawText(QRect(plot.left(), image.height() - 14, plot.width(), 14), Qt::AlignRight,
                     span);

    // The alarm levels, where they fall in the value range.
    for (const auto& [level, colour] : {std::pair{view.LowLevel, view.LowLevelColour},
                                        std::pair{view.HighLevel, view.HighLevelColour}}) {
        // A level outside the range is left out; it does not stretch the axis.
        if (!level || *level < low || *level > high) continue;
        painter.setPen(QPen(colour, 1, Qt::DashLine));
        const int y = static_cast<int>(std::lround(yOf(*level)));
        painter.drawLine(plot.left(), y, plot.right(), y);
    }

    // Per series its band (the extremes of each column), then its mean line, joined only
    // within a run of points.
    painter.setClipRect(plot);
    for (std::size_t s = 0; s < series.size(); ++s) {
        const std::vector<Column>& cols = columns[s];
        QColor band = series[s].Colour;
        band.setAlpha(90);
        painter.setPen(band);
        for (std::size_t x = 0; x < cols.size(); ++x) {
            const Column& c = cols[x];
            // A column whose points share one value has no band; its mean line shows it.
            if (!c.Filled || c.High - c.Low <= 0.0) continue;
            const int px = plot.left() + static_cast<int>(x);
            painter.drawLine(px, static_cast<int>(std::lround(yOf(c.High))), px,
                             static_cast<int>(std::lround(yOf(c.Low))));
        }
        painter.setPen(QPen(series[s].Colour, 1));
        const Column* previous = nullptr;
        int previousX = 0;
        for (std::size_t x = 0; x < cols.size(); ++x) {
            const Column& c = cols[x];
            if (!c.Filled) continue;
            const int px = plot.left() + static_cast<int>(x);
            const QPointF here(px, yOf(c.Mean()));
            // Empty columns between the two do not matter, only whether the run is the same. A
            // column that starts a new run gets a point, so a lone reading stays visible.
            if (previous && previous->LastSegment == c.FirstSegment)
                painter.drawLine(QPointF(previousX, yOf(previous->Mean())), here);
            else
                painter.drawPoint(here);
            previous = &c;
            previousX = px;
        }
    }
    painter.setClipping(false);

    // The cursor: its time and each series' value under it.
    if (view.CursorMs && *view.CursorMs >= view.FromMs && *view.CursorMs < view.ToMs) {
        const int x = ChartXOf(view, image.size(), *view.CursorMs);
        painter.setPen(QPen(QColor(80, 80, 80), 1, Qt::DotLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        QStringList lines{
            QDateTime::fromMSecsSinceEpoch(*view.CursorMs).toString("yyyy-MM-dd HH:mm:ss")};
        // The column under the cursor line, so the text gives that pixel's mean, not a single
        // reading.
        const auto index =
            static_cast<std::size_t>(std::clamp(x - plot.left(), 0, plot.width() - 1));
        for (std::size_t s = 0; s < series.size(); ++s) {
            const Column& c = columns[s][index];
            lines << series[s].Name + QStringLiteral(": ") +
                         (c.Filled ? QString::number(c.Mean(), 'f', 2) + QStringLiteral(" °C")
                                   : QStringLiteral("–"));
        }
        const QString text = lines.join('\n');
        QRect box = painter.fontMetrics().boundingRect(QRect(0, 0, 400, 400), 0, text);
        box.adjust(-4, -3, 4, 3);
        // The box stands right of the cursor and changes to its left where it would pass the
        // plot's edge.
        box.moveTopLeft(QPoint(x + 8 + box.width() > plot.right() ? x - 8 - box.width() : x + 8,
                               plot.top() + 4));
        painter.fillRect(box, QColor(255, 255, 225));
        painter.setPen(Qt::black);
        painter.drawRect(box);
        painter.drawText(box.adjusted(4, 3, -4, -3), 0, text);
    }
}

}  // namespace qm52::history
