/*
 * Builds the main window and carries display updates onto it. The constructor creates the controls
 * and the blink timer, then the alarm that uses the timer, and finally registers the window with
 * the display code. UpdateDisplay takes a snapshot, has RenderDisplay turn it into a frame with
 * the alarm's help, and gives that to ShowFrame. The value panel's image arrives separately
 * through the registered sink.
 */
#include "shell/TMain.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>

#include "display/Alarm.h"
#include "display/ApplicationTitle.h"
#include "display/Display.h"
#include "display/Fonts.h"
#include "display/PaintBox.h"
#include "display/QtAlarmSound.h"
#include "display/Resources.h"
#include "display/ValuePanel.h"
#include "shell/Panel.h"

namespace qm52::shell {

TMain::TMain(std::unique_ptr<display::AlarmSound> sound, QWidget* parent)
    : QMainWindow(parent),
      m_sound(sound ? std::move(sound) : std::make_unique<display::QtAlarmSound>()) {
    display::InitResources();
    setObjectName(QStringLiteral("TMain"));
    setWindowTitle(QStringLiteral("Gradix v2.0F"));
    // A fixed border with the system menu, the minimise and the close box; no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(display::DefaultFont());

    CreateControls();

    Timer = new QTimer(this);
    Timer->setInterval(display::BlinkIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TMain::TimerTimer);
    m_alarm = std::make_unique<display::Alarm>(*Timer, *m_sound, [this] { RestoreApplication(); });

    // The window keeps the size of its client area plus whatever menu bar sits above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The size must be settled before the move below, which centres the window by its own
    // rectangle.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    display::SetValuePanelSink([this](const QImage& image) { m_panelView->SetImage(image); });
    display::SetApplicationWindow(this);
}

// The sink's lambda holds this, so both registrations are withdrawn before the window is gone.
TMain::~TMain() {
    display::SetValuePanelSink({});
    display::SetApplicationWindow(nullptr);
}

void TMain::UpdateDisplay() {
    const display::DisplaySnapshot snapshot =
        display::TakeSnapshot(ControlT->isChecked(), AutoScale->isChecked());
    ShowFrame(display::RenderDisplay(snapshot, *m_alarm, display::SystemColoursOf(palette())));
}

void TMain::GRPaint() { UpdateDisplay(); }

void TMain::TimerTimer() { m_alarm->TimerTimer(); }

void TMain::ShowFrame(const display::DisplayFrame& frame) {
    // A frame without a summary leaves the three fields showing their previous texts.
    if (frame.Summary) {
        OutMIN->setText(frame.Summary->Min);
        OutAVG->setText(frame.Summary->Avg);
        OutMAX->setText(frame.Summary->Max);
    }
    ThermP->SetImage(frame.Thermometer);
    m_graphView->SetImage(frame.Graph);
    // An absent title likewise keeps the current one.
    if (frame.ApplicationTitle) display::SetApplicationTitle(*frame.ApplicationTitle);
}

void TMain::RestoreApplication() {
    if (!isMinimized()) return;
    showNormal();
    raise();
    activateWindow();
}

}  // namespace qm52::shell
