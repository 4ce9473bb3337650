// The alarm: the decision for each reading, the looping sound and the blinking of the value
// panel. The enabled state of the window's blink timer is the alarm state; nothing else is.
#pragma once

#include <QTimer>
#include <functional>

#include "display/AlarmSound.h"
#include "measure/ProgramState.h"

namespace qm52::display {

inline constexpr int BlinkIntervalMs = 400;

inline measure::Colour AlarmColor = 0;  // chosen when an alarm starts; GUI thread only
inline bool BlinkPhase = false;         // never reset: carries over to the next alarm

// What the decision reads, taken from one snapshot of the state.
struct AlarmLevels {
    measure::Temp LoL;
    measure::Temp HiL;
    bool ControlT;
    bool SignalUse;
    measure::Colour LoTColor;
    measure::Colour HiTColor;
};

class Alarm {
  public:
    // restoreApplication brings the window back when it is minimised and does nothing
    // otherwise.
    Alarm(QTimer& timer, AlarmSound& sound, std::function<void()> restoreApplication);

    // Starts an alarm for a reading outside [LoL, HiL] with control and sound enabled, keeps
    // one that is on, and ends it otherwise.
    void CheckAlarm(measure::Temp t, const AlarmLevels& levels);
    // Only starts the looping sound: the blink timer, whose running is the alarm state, and
    // the alarm colour are CheckAlarm's to start and choose.
    void StartAlarm();
    // Ends an alarm that is on: stops the sound and the blink timer; the panel's colour is
    // left to the display.
    void StopAlarm();
    // The blink step: alternates the panel between AlarmColor and NormalColor.
    void TimerTimer();
    bool IsOn() const { return m_timer.isActive(); }

  private:
    QTimer& m_timer;
    AlarmSound& m_sound;
    std::function<void()> m_restoreApplication;
};

}  // namespace qm52::display
