// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/qt/HistoryWindow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "history/CsvExport.h"

namespace qm52::history {

namespace {

// Shows the stored history in a window and lets the user move through it. Buttons, keys, the mouse
// and a timer change one shared view; a change of range goes through Reload, which reads the store
// with LoadRange and adds a check box for each new sensor, and ends in Redraw, which paints the
// loaded points into a picture. Cursor moves, resizing and check boxes need only Redraw. The store
// is opened read-only when first needed, and the view follows the present until the user zooms,
// pans or shows everything.
constexpr std::int64_t Hour = 3600 * 1000;
constexpr std::int64_t Day = 24 * Hour;
constexpr std::int64_t ShortestSpanMs = 60 * 1000;
// Zoom keeps the span between these two limits.
constexpr std::int64_t LongestSpanMs = 100 * 366 * Day;
constexpr std::int64_t RawMaxStepMs = 10'000;     // a few cycles missed: nothing was measured
constexpr std::int64_t MinuteMaxStepMs = 90'000;  // one minute missed
constexpr double ZoomStep = 1.25;
constexpr double PanStep = 0.1;

const QColor Palette[] = {{200, 30, 30},  {30, 90, 200}, {20, 140, 60}, {200, 120, 0},
                          {130, 50, 170}, {0, 150, 160}, {120, 90, 40}, {210, 60, 150}};

}  // namespace

// Short ranges are read as single readings, longer ones as minute rows, which keeps the number of
// points down. MaxStepMs goes with the choice, because the drawing must know how far apart
// neighbouring points normally are.
LoadedRange LoadRange(HistoryStore& store, std::int64_t fromMs, std::int64_t toMs) {
    LoadedRange loaded;
    if (toMs - fromMs <= RawSpanMs) {
        loaded.MaxStepMs = RawMaxStepMs;
        for (auto& [id, rows] : store.Readings(fromMs, toMs)) {
            auto& points = loaded.BySensor[id];
            points.reserve(rows.size());
            // Failed and gone readings are passed on as not Valid instead of being dropped, so the
            // line breaks at them.
            for (const StoredReading& r : rows)
                points.push_back({r.TimeMs, r.Value, r.Value, r.Value, r.State == Quality::Valid});
        }
        return loaded;
    }
    loaded.MaxStepMs = MinuteMaxStepMs;
    for (auto& [id, rows] : store.Minutes(fromMs, toMs)) {
        auto& points = loaded.BySensor[id];
        points.reserve(rows.size());
        // A row is placed at the middle of its minute. Rows carry no invalid points; a missing
        // minute leaves 120 s between its neighbours, more than MinuteMaxStepMs, and so opens a
        // gap.
        for (const MinuteRow& m : rows)
            points.push_back(
                {m.Minute * MsPerMinute + MsPerMinute / 2, m.Low, m.Mean, m.High, true});
    }
    return loaded;
}

// The drawing's own widget: paints the window's picture and turns the mouse into zoom (wheel),
// pan (drag) and the cursor (move).
class ChartWidget : public QWidget {
  public:
    // Mouse tracking delivers moves without a pressed button, which the cursor needs. Taking no
    // focus leaves the keys to the window, which is also the parent.
    explicit ChartWidget(HistoryWindow& window) : QWidget(&window), m_window(window) {
        setMouseTracking(true);
        setMinimumSize(480, 260);
        setFocusPolicy(Qt::NoFocus);
    }

    void SetPicture(QImage picture) {
        m_picture = std::move(picture);
        update();
    }
    const QImage& Picture() const { return m_picture; }
    std::function<void()> Resized;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture);
    }
    void resizeEvent(QResizeEvent*) override {
        if (Resized) Resized();
    }
    void wheelEvent(QWheelEvent* event) override {
        // The time under the pointer is the fixed point of the zoom. Turning the wheel up
        // multiplies the span by 0.8, down by 1.25.
        const std::int64_t at =
            ChartTimeAt(m_window.View(), size(), static_cast<int>(event->position().x()));
        m_window.Zoom(event->angleDelta().y() > 0 ? 1.0 / ZoomStep : ZoomStep, at);
    }
    void mousePressEvent(QMouseEvent* event) override { m_dragX = event->position().x(); }
    void mouseReleaseEvent(QMouseEvent*) override { m_dragX.reset(); }
    // While dragging, each move pans by the distance since the previous one, so the curve follows
    // the pointer: 40 pixels to the left on a plot 800 wide moves the view 5% later. The cursor is
    // set after the pan, because its time must come from the moved view.
    void mouseMoveEvent(QMouseEvent* event) override {
        const double x = event->position().x();
        if (m_dragX) {
            const double width = ChartPlotArea(size()).width();
            m_window.Pan((*m_dragX - x) / width);
            m_dragX = x;
        }
        m_window.SetCursor(ChartTimeAt(m_window.View(), size(), static_cast<int>(x)));
    }
    void leaveEvent(QEvent*) override { m_window.SetCursor(std::nullopt); }

  private:
    HistoryWindow& m_window;
    QImage m_picture;
    std::optional<double> m_dragX;
};

// Builds the controls, then starts the timer and shows the last day. That first load comes last
// because Reload and Redraw use the sensor row, the chart and the state label.
HistoryWindow::HistoryWindow(std::string path, const measure::Measurement& measurement,
                             std::function<std::string()> trouble,
                             std::function<QString(const std::string&)> nameOf,
                             std::function<std::int64_t()> nowMs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_path(std::move(path)),
      m_measurement(measurement),
      m_trouble(std::move(trouble)),
      m_nameOf(std::move(nameOf)),
      m_nowMs(std::move(nowMs)) {
    setWindowTitle(QStringLiteral("History"));
    auto* layout = new QVBoxLayout(this);
    auto* ranges = new QHBoxLayout;
    const std::pair<const char*, std::int64_t> spans[] = {{"&Hour", Hour},
                                                          {"&Day", Day},
                                                          {"&Week", 7 * Day},
                                                          {"&Month", 31 * Day},
                                                          {"&Year", 366 * Day}};
    for (const auto& [caption, span] : spans) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        // The init capture copies the span, so the button keeps its own value after the loop.
        connect(button, &QPushButton::clicked, this, [this, span = span] { ShowLast(span); });
        ranges->addWidget(button);
    }
    auto* all = new QPushButton(QStringLiteral("&All"), this);
    connect(all, &QPushButton::clicked, this, [this] { ShowAll(); });
    ranges->addWidget(all);
    ranges->addStretch();
    auto* exportButton = new QPushButton(QStringLiteral("&Export CSV..."), this);
    connect(exportButton, &QPushButton::clicked, this, [this] { ChooseExportFile(); });
    ranges->addWidget(exportButton);
    layout->addLayout(ranges);
    m_sensorRow = new QWidget(this);
    auto* sensorLayout = new QHBoxLayout(m_sensorRow);
    sensorLayout->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item; Reload inserts the check boxes before it.
    sensorLayout->addStretch();
    layout->addWidget(m_sensorRow);
    m_chart = new ChartWidget(*this);
    m_chart->Resized = [this] { Redraw(); };
    layout->addWidget(m_chart, 1);
    m_state = new QLabel(this);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_state);
    setFocusPolicy(Qt::StrongFocus);
    resize(900, 520);

    m_follow.setInterval(5000);
    connect(&m_follow, &QTimer::timeout, this, [this] {
        // Moves the end to the present and keeps the span, so a zoomed-in length is not lost.
        // Skipped while the user looks at a fixed range.
        if (m_following) ShowLast(m_view.ToMs - m_view.FromMs);
    });
    m_follow.start();
    ShowLast(Day);
}

HistoryWindow::~HistoryWindow() = default;

const QImage& HistoryWindow::Picture() const { return m_chart->Picture(); }

QCheckBox* HistoryWindow::SensorBox(const std::string& id) const {
    const auto found = m_sensorBoxes.find(id);
    return found == m_sensorBoxes.end() ? nullptr : found->second;
}

// Opens the store on first use and keeps it. Failure is no error here: the file may appear later,
// and each Reload tries again.
bool HistoryWindow::OpenStore() {
    if (m_store) return true;
    if (!std::filesystem::exists(m_path)) return false;
    try {
        m_store = std::make_unique<HistoryStore>(m_path, Connection::Mode::ReadOnly);
    } catch (const SqliteError&) {
        return false;
    }
    return true;
}

// Together with the timer this keeps the view at the present; Zoom, Pan and ShowAll end the
// following.
void HistoryWindow::ShowLast(std::int64_t spanMs) {
    const std::int64_t now = m_nowMs();
    m_view.FromMs = now - spanMs;
    m_view.ToMs = now;
    m_following = true;
    Reload();
}

void HistoryWindow::ShowAll() {
    std::optional<std::pair<std::int64_t, std::int64_t>> span;
    if (OpenStore()) span = m_store->Span();
    if (!span) return ShowLast(Day);
    m_view.FromMs = span->first;
    // The drawing leaves out points at ToMs itself, so one millisecond is added to keep the last
    // one. The minimum gives a history with a single reading a usable width.
    m_view.ToMs = std::max(span->second + 1, span->first + ShortestSpanMs);
    m_following = false;
    Reload();
}

// Changes the span by factor and keeps the time `at` at the same place on screen. For a view from
// 0 to 1000 s, at 250 s and factor 0.8, the span becomes 800 s and the share is 0.25, so the view
// runs from 50 to 850 s.
void HistoryWindow::Zoom(double factor, std::int64_t at) {
    const double span = static_cast<double>(m_view.ToMs - m_view.FromMs);
    const double wanted = std::clamp(span * factor, double(ShortestSpanMs), double(LongestSpanMs));
    const double share = span > 0 ? static_cast<double>(at - m_view.FromMs) / span : 0.5;
    m_view.FromMs = at - static_cast<std::int64_t>(wanted * share);
    m_view.ToMs = m_view.FromMs + static_cast<std::int64_t>(wanted);
    m_following = false;
    Reload();
}

// share is a part of the visible span: negative goes back in time, -1.0 by a whole view.
void HistoryWindow::Pan(double share) {
    const auto shift = static_cast<std::int64_t>(share * (m_view.ToMs - m_view.FromMs));
    m_view.FromMs += shift;
    m_view.ToMs += shift;
    m_following = false;
    Reload();
}

void HistoryWindow::SetCursor(std::optional<std::int64_t> at) {
    // No reload: the range is unchanged, and this runs on every mouse move over the chart.
    m_view.CursorMs = at;
    Redraw();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    const std::int64_t middle = m_view.FromMs + (m_view.ToMs - m_view.FromMs) / 2;
    switch (event->key()) {
        case Qt::Key_Plus:
        // On many keyboards plus is Shift with the equals key, so both zoom in.
        case Qt::Key_Equal:
            Zoom(1.0 / ZoomStep, middle);
            break;
        case Qt::Key_Minus:
            Zoom(ZoomStep, middle);
            break;
        case Qt::Key_Left:
            Pan(-PanStep);
            break;
        case Qt::Key_Right:
            Pan(PanStep);
            break;
        case Qt::Key_PageUp:
            Pan(-1.0);
            break;
        case Qt::Key_PageDown:
            Pan(1.0);
            break;
        case Qt::Key_End:
            // Returns to the present with the same span and follows it again.
            ShowLast(m_view.ToMs - m_view.FromMs);
            break;
        default:
            // Other keys go to the base class, so Qt can offer them to a parent.
            QWidget::keyPressEvent(event);
            return;
    }
}

void HistoryWindow::Reload() {
    // Cleared first, so a failed load shows an empty chart and not points of the old range.
    m_loaded = {};
    // Loaded with a margin of a third on each side, so a pan shows data at once.
    if (OpenStore()) {
        const std::int64_t span = m_view.ToMs - m_view.FromMs;
        try {
            // A view of three hours loads five. LoadRange decides between readings and minutes by
            // this wider range, not by the visible one.
            m_loaded = LoadRange(*m_store, m_view.FromMs - span / 3, m_view.ToMs + span / 3);
        } catch (const SqliteError& error) {
            // Dropping the store makes the next Reload open the file afresh.
            m_store.reset();
            m_state->setText(QString::fromStdString(error.what()));
        }
    }
    auto* sensorLayout = static_cast<QHBoxLayout*>(m_sensorRow->layout());
    for (const auto& [id, points] : m_loaded.BySensor) {
        // A known sensor keeps its box, and with it its tick, even when a later range holds no
        // data of it.
        if (m_sensorBoxes.count(id)) continue;
        auto* box =
            new QCheckBox(m_nameOf ? m_nameOf(id) : QString::fromStdString(id), m_sensorRow);
        box->setChecked(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, Palette[m_sensorBoxes.size() % std::size(Palette)]);
        box->setPalette(palette);
        connect(box, &QCheckBox::toggled, this, [this] { Redraw(); });
        sensorLayout->insertWidget(sensorLayout->count() - 1, box);
        m_sensorBoxes[id] = box;
    }
    Redraw();
}

void HistoryWindow::Redraw() {
    // Read at each redraw, so changed alarm levels appear without a reload.
    const auto levels = std::pair{static_cast<double>(m_measurement.LoL.Load()),
                                  static_cast<double>(m_measurement.HiL.Load())};
    m_view.LowLevel = levels.first;
    m_view.HighLevel = levels.second;
    m_view.MaxStepMs = m_loaded.MaxStepMs > 0 ? m_loaded.MaxStepMs : RawMaxStepMs;
    std::vector<ChartSeries> series;
    std::size_t colour = 0;
    for (const auto& [id, box] : m_sensorBoxes) {
        // Counted before the skip below, so unticking one sensor does not recolour the others.
        const QColor c = Palette[colour++ % std::size(Palette)];
        const auto found = m_loaded.BySensor.find(id);
        if (!box->isChecked() || found == m_loaded.BySensor.end()) continue;
        // The points of the margin are passed along; the drawing leaves out those beyond the view.
        series.push_back({box->text(), c, found->second});
    }
    // The minimum size keeps the image valid while the widget is still tiny.
    QImage picture(m_chart->size().expandedTo(QSize(100, 80)), QImage::Format_RGB32);
    DrawHistoryChart(picture, m_view, series);
    m_chart->SetPicture(std::move(picture));

    QString state;
    if (!std::filesystem::exists(m_path)) state = QStringLiteral("No history stored yet.");
    const std::string trouble = m_trouble ? m_trouble() : std::string();
    // Trouble with writing replaces the note about a missing history, as it may be the cause.
    if (!trouble.empty())
        state = QStringLiteral("The history cannot be written: ") + QString::fromStdString(trouble);
    m_state->setText(state);
}

// Writes the visible range, without the loaded margin, for the ticked sensors. False means there
// is no store, no ticked sensor, or a failure to open, read or write; a file already begun is left
// in place.
bool HistoryWindow::ExportShown(const QString& file) {
    if (!OpenStore()) return false;
    std::vector<std::string> ids;
    for (const auto& [id, box] : m_sensorBoxes)
        if (box->isChecked()) ids.push_back(id);
    if (ids.empty()) return false;
    // Going through UTF-16 keeps names with non-ASCII letters intact, and binary mode leaves line
    // ends as WriteCsv puts them.
    std::ofstream out(std::filesystem::path(file.toStdU16String()), std::ios::binary);
    if (!out) return false;
    try {
        WriteCsv(*m_store, m_view.FromMs, m_view.ToMs, out, ids);
    } catch (const SqliteError&) {
        return false;
    }
    // Pushes out buffered data first, so that a full disk shows in the stream's state.
    out.flush();
    return static_cast<bool>(out);
}

void HistoryWindow::ChooseExportFile() {
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export the shown range"), QStringLiteral("history.csv"),
        QStringLiteral("CSV files (*.csv)"));
    // An empty name means the dialog was cancelled, which needs no warning.
    if (file.isEmpty()) return;
    if (!ExportShown(file))
        QMessageBox::warning(this, QStringLiteral("Export"),
                             QStringLiteral("Unable to write ") + file);
}

}  // namespace qm52::history
