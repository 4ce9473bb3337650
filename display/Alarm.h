// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm: the decision for each reading, the looping sound and the blinking of the value
// panel. The enabled state of the window's blink timer is the alarm state; nothing else is.
#pragma once

#include <QTimer>
#include <functional>

#include "display/AlarmSound.h"
#include "display/ValuePanel.h"
#include "measure/MeasureTypes.h"

namespace qm52::display {

inline constexpr int BlinkIntervalMs = 400;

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
    // otherwise. The blink shows the colours as they are at each step, on panel.
    Alarm(QTimer& timer, AlarmSound& sound, const measure::DisplayColours& colours,
          ValuePanel& panel, std::function<void()> restoreApplication);

    // Starts an alarm for a reading outside [LoL, HiL] with control and sound enabled, keeps
    // one that is on, and ends it otherwise.
    void CheckAlarm(measure::Temp t, const AlarmLevels& levels);
    // Only starts the looping sound: the blink timer, whose running is the alarm state, and
    // the alarm colour are CheckAlarm's to start and choose.
    void StartAlarm();
    // Ends an alarm that is on: stops the sound and the blink timer; the panel's colour is
    // left to the display.
    void StopAlarm();
    // The blink step: alternates the panel between the alarm's colour and NormalColor.
    void TimerTimer();
    bool IsOn() const { return m_timer.isActive(); }
    // LoTColor or HiTColor, chosen when the last alarm started; 0 before the first.
    measure::Colour AlarmColour() const { return m_alarmColour; }
    // True when the last blink step showed the alarm's colour.
    bool BlinkPhase() const { return m_blinkPhase; }

  private:
    QTimer& m_timer;
    AlarmSound& m_sound;
    const measure::DisplayColours& m_colours;
    ValuePanel& m_panel;
    std::function<void()> m_restoreApplication;
    measure::Colour m_alarmColour = 0;
    bool m_blinkPhase = false;  // never reset: carries over to the next alarm
};

}  // namespace qm52::display
