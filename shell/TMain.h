// The main window: a fixed 641 x 427 client area below the menu bar, its controls, and the
// hooks that put the measurement display on it. The drawing itself lives in display/.
#pragma once

#include <QMainWindow>
#include <memory>

#include "display/AlarmSound.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qm52::display {
class Alarm;
class PaintBox;
struct DisplayFrame;
}  // namespace qm52::display

namespace qm52::shell {

class Panel;
class UpDown;

class TMain : public QMainWindow {
    Q_OBJECT
  public:
    // sound plays the alarm; none gives the Qt Multimedia player of the resource "WARNING".
    explicit TMain(std::unique_ptr<display::AlarmSound> sound = nullptr, QWidget* parent = nullptr);
    ~TMain() override;

    // Redraws value panel, summary fields, thermometer and graph from one snapshot of the
    // state and runs the alarm decision. GUI thread only.
    void UpdateDisplay();
    // Paint handler of the client area and of ThermP: runs UpdateDisplay.
    void GRPaint();
    // Blink step of the alarm, bound to Timer.
    void TimerTimer();

    display::Alarm& AlarmSignal() { return *m_alarm; }
    display::PaintBox* ClientArea() const { return m_clientArea; }
    display::PaintBox* GraphView() const { return m_graphView; }  // the graph at (17, 7)
    display::PaintBox* PanelView() const { return m_panelView; }  // the value panel

    // The controls, named as on the form.
    QFrame* Bevel1 = nullptr;
    QFrame* FrameTemp = nullptr;
    QGroupBox* GB1 = nullptr;
    QCheckBox* AutoScale = nullptr;
    QLabel* HiD = nullptr;
    QLineEdit* EditHiT = nullptr;
    UpDown* SpinHiT = nullptr;
    QLabel* LoD = nullptr;
    QLineEdit* EditLoT = nullptr;
    UpDown* SpinLoT = nullptr;
    QGroupBox* GB2 = nullptr;
    QCheckBox* ControlT = nullptr;
    QLabel* MaxT = nullptr;
    QLineEdit* EditHiL = nullptr;
    UpDown* SpinHiL = nullptr;
    QLabel* MinT = nullptr;
    QLineEdit* EditLoL = nullptr;
    UpDown* SpinLoL = nullptr;
    QPushButton* BTN_Start_Stop = nullptr;
    QPushButton* BTN_Exit = nullptr;
    Panel* OutMIN = nullptr;
    Panel* OutAVG = nullptr;
    Panel* OutMAX = nullptr;
    Panel* Panel3 = nullptr;
    QLabel* ThermBG = nullptr;
    display::PaintBox* ThermP = nullptr;
    QTimer* Timer = nullptr;

  private:
    void CreateControls();  // TMainLayout.cpp: every control at its place
    void ShowFrame(const display::DisplayFrame& frame);
    // Brings the window back from the task bar; nothing when it is not minimised.
    void RestoreApplication();

    display::PaintBox* m_clientArea = nullptr;
    display::PaintBox* m_graphView = nullptr;
    display::PaintBox* m_panelView = nullptr;
    std::unique_ptr<display::AlarmSound> m_sound;
    std::unique_ptr<display::Alarm> m_alarm;  // uses m_sound and Timer
};

}  // namespace qm52::shell
