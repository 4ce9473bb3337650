// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm of the shown sensor: the decision for each reading (the alarm rule, with its
// delay and margin), the looping sound and the blinking of the value panel. The enabled
// state of the window's blink timer is the alarm state; the rule decides when it changes and
// keeps the events (start, end, failure, recovery) for the window to tell the user of.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "alarm/AlarmRule.h"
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
    alarm::AlarmTiming Timing{};  // the default: at once, and over at the levels
};

// Milliseconds of a steady clock: when the rule's delay runs.
using AlarmClock = std::function<std::int64_t()>;
std::int64_t SteadyMilliseconds();

class Alarm {
  public:
    // restoreApplication brings the window back when it is minimised and does nothing
    // otherwise. The blink shows the colours as they are at each step, on panel.
    Alarm(QTimer& timer, AlarmSound& sound, const measure::DisplayColours& colours,
          ValuePanel& panel, std::function<void()> restoreApplication,
          AlarmClock clock = SteadyMilliseconds);

    // Starts an alarm once the rule says a reading has been outside [LoL, HiL] for the delay
    // with control and sound enabled, keeps one that is on until the reading is back inside
    // by the margin, and ends it otherwise.
    void CheckAlarm(measure::Temp t, const AlarmLevels& levels);
    // The sensor error is set (lastValid: the last valid reading): ends an alarm that is on.
    void SensorFailed(measure::Temp lastValid, const AlarmLevels& levels);
    // Measuring is stopped or has no reading yet: the rule starts afresh.
    void NotMeasuring();
    // The events since the last call, oldest first.
    std::vector<alarm::AlarmEvent> TakeEvents();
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
    void Look(measure::Temp t, bool measuring, bool valid, const AlarmLevels& levels);

    QTimer& m_timer;
    AlarmSound& m_sound;
    const measure::DisplayColours& m_colours;
    ValuePanel& m_panel;
    std::function<void()> m_restoreApplication;
    AlarmClock m_clock;
    alarm::AlarmRule m_rule;
    std::vector<alarm::AlarmEvent> m_events;
    measure::Colour m_alarmColour = 0;
    bool m_blinkPhase = false;  // never reset: carries over to the next alarm
};

}  // namespace qm52::display
