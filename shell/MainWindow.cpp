// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "bus/PortUi.h"
#include "dialogs/SensorSearchDialog.h"
#include "display/Alarm.h"
#include "display/AlarmSound.h"
#include "display/ApplicationTitle.h"
#include "display/Display.h"
#include "display/Fonts.h"
#include "display/PaintBox.h"
#include "display/Resources.h"
#include "measure/qt/ReadTemp.h"
#include "notify/Notifier.h"
#include "notify/qt/TrayIcon.h"
#include "shell/FeedState.h"
#include "shell/HistoryKeeper.h"
#include "widgets/Panel.h"

namespace qm52::shell {

MainWindow::MainWindow(std::unique_ptr<display::AlarmSound> sound, QWidget* parent)
    : QMainWindow(parent), m_sound(sound ? std::move(sound) : display::SystemAlarmSound()) {
    display::InitResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Gradix v2.0F"));
    // A fixed border with the system menu, the minimise and the close box; no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(display::DefaultFont());

    CreateControls();
    DescribeControls();
    CreateMenu();
    ConnectLimitEdits();
    connect(ControlT, &QCheckBox::toggled, this, &MainWindow::ControlTClick);
    connect(AutoScale, &QCheckBox::toggled, this, &MainWindow::AutoScaleClick);
    m_portUi.SetMessageParent(this);
    bus::SetPortUi(&m_portUi);
    m_sensorSearch = [this](QWidget* owner) {
        dialogs::SensorSearchDialog search(owner, m_settings.Port, m_measurement, m_sensorPort);
        search.exec();
    };

    Timer = new QTimer(this);
    Timer->setInterval(display::BlinkIntervalMs);
    connect(Timer, &QTimer::timeout, this, &MainWindow::TimerTimer);
    m_alarm = std::make_unique<display::Alarm>(*Timer, *m_sound, m_settings.Colours, m_valuePanel,
                                               [this] { RestoreApplication(); });
    m_feeds = std::make_unique<feeds::FeedService>(m_settings.Feeds, [this] {
        return measure::CyclePeriodMs(measure::CycleUnitMs, m_measurement.OneSecondCycle);
    });

    // The window keeps the size of its client area plus whatever menu bar sits above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_valuePanel.SetSink(
        [this](const QImage& image) {
            m_panelView->SetImage(image);
            m_panelView->SetAccessibleValue(m_valuePanel.Content().Text);
        },
        devicePixelRatioF());
    display::SetApplicationWindow(this);
}

MainWindow::~MainWindow() {
    // The thread works on m_measurement and redraws this window: it ends first.
    if (m_samplingThread && m_measurement.SamplingRunning()) WaitForSamplingEnd();
    bus::SetPortUi(nullptr);
    display::SetApplicationWindow(nullptr);
}

void MainWindow::UpdateDisplay() {
    ++m_displayRuns;
    // Composed at the ratio of the screen the window is on now, which it may have changed.
    const qreal ratio = devicePixelRatioF();
    m_valuePanel.SetRatio(ratio);
    const display::DisplaySnapshot snapshot =
        display::TakeSnapshot(m_measurement, m_settings.Colours,
                              {ControlT->isChecked(), AutoScale->isChecked(), m_settings.SignalUse,
                               m_settings.LoT, m_settings.HiT, m_settings.Alarms.Timing});
    ShowFrame(display::RenderDisplay(snapshot, m_valuePanel, *m_alarm,
                                     display::SystemColoursOf(palette()), ratio));
    FollowDisplay(snapshot);
    RefreshSensorsTable(snapshot);
    // The feeds tell what the window shows, from the same snapshot.
    feeds::ReadingState state =
        FeedStateOf(snapshot, m_measurement.SensorFound, m_sensorPort.Sensor, m_alarm->IsOn());
    if (m_history) state.HistoryErrors = m_history->ErrorCount();
    m_feeds->Refresh(state);
}

void MainWindow::PaintExposed() { UpdateDisplay(); }

void MainWindow::TimerTimer() { m_alarm->TimerTimer(); }

void MainWindow::ShowFrame(const display::DisplayFrame& frame) {
    if (frame.Summary) {
        MinimumField->setText(frame.Summary->Min);
        AverageField->setText(frame.Summary->Avg);
        MaximumField->setText(frame.Summary->Max);
    }
    ThermBG->SetImage(frame.ThermometerScale);
    ThermometerView->SetImage(frame.Thermometer);
    m_graphView->SetImage(frame.Graph);
    if (frame.ApplicationTitle) display::SetApplicationTitle(*frame.ApplicationTitle);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window's exposures come to its platform window, not to a widget; a window that was
    // made anew (new flags) gets the filter again. Installing it twice keeps one.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    // The first appearance only: a later show (the window brought back by a second start)
    // or the focus coming back from a dialog or another program starts no search. It waits
    // for the first paint, so that the window is on screen before the search dialog opens
    // over it, and then for the paint to finish.
    if (!m_created || m_activated) return;
    m_activated = true;
    connect(
        m_clientArea, &display::PaintBox::Paint, this,
        [this] { QTimer::singleShot(0, this, &MainWindow::FormActivate); },
        Qt::SingleShotConnection);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle()) return FilterLimitEditEvent(watched, event);
    // The platform window's exposure is the paint of the window itself, which redraws the
    // measurement; the one that hides it (minimised) does not. The widgets then paint what
    // this run has put on them.
    if (event->type() == QEvent::Expose && windowHandle()->isExposed()) PaintExposed();
    return QMainWindow::eventFilter(watched, event);
}

settings::WindowSettings MainWindow::CurrentWindowSettings() const {
    settings::WindowSettings current = m_settings;
    current.ControlT = ControlT->isChecked();
    current.AutoScale = AutoScale->isChecked();
    current.TempValueColor = m_valuePanel.Content().FontColor;
    return current;
}

void MainWindow::RestoreApplication() {
    if (!isMinimized()) return;
    showNormal();
    raise();
    activateWindow();
}

}  // namespace qm52::shell
