// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Alarm.h"

#include <chrono>
#include <utility>

namespace qm52::display {

// Turns readings into an alarm with sound and blinking. CheckAlarm, SensorFailed and NotMeasuring
// each pass through Look, which feeds the rule and collects its events until TakeEvents, and then
// start or stop the alarm. The blink timer's running is the only on/off state.
std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Alarm::Alarm(QTimer& timer, AlarmSound& sound, const measure::DisplayColours& colours,
             ValuePanel& panel, std::function<void()> restoreApplication, AlarmClock clock)
    : m_timer(timer),
      m_sound(sound),
      m_colours(colours),
      m_panel(panel),
      m_restoreApplication(std::move(restoreApplication)),
      m_clock(std::move(clock)) {}

void Alarm::Look(measure::Temp t, bool measuring, bool valid, const AlarmLevels& levels) {
    const alarm::RuleInput input{
        m_clock(),  measuring, valid, t, levels.ControlT && levels.SignalUse,
        levels.LoL, levels.HiL};
    for (alarm::AlarmEvent& event : m_rule.Observe(input, levels.Timing))
        m_events.push_back(std::move(event));
}

void Alarm::CheckAlarm(measure::Temp t, const AlarmLevels& levels) {
    Look(t, true, true, levels);
    if (!m_rule.Active()) {
        StopAlarm();
        return;
    }
    // Without this return each further reading outside the levels would bring the window back and
    // restart the sound.
    if (IsOn()) return;  // the colour of the start holds, also across the range
    m_restoreApplication();
    // With LoL 18, a reading of 17 takes LoTColor; anything not below LoL, such as 26, takes
    // HiTColor.
    m_alarmColour = t < levels.LoL ? levels.LoTColor : levels.HiTColor;
    StartAlarm();
    m_timer.start();
}

void Alarm::SensorFailed(measure::Temp lastValid, const AlarmLevels& levels) {
    Look(lastValid, true, false, levels);
    StopAlarm();
}

void Alarm::NotMeasuring() {
    Look(measure::InvalidTemp, false, false, {});
    StopAlarm();
}

std::vector<alarm::AlarmEvent> Alarm::TakeEvents() { return std::exchange(m_events, {}); }

void Alarm::StartAlarm() { m_sound.PlayLoop(); }

void Alarm::StopAlarm() {
    // CheckAlarm comes here on every reading without an alarm, so the sound is stopped only if one
    // is on.
    if (!IsOn()) return;
    m_sound.Stop();
    m_timer.stop();
}

void Alarm::TimerTimer() {
    // Flipped before painting: from false the first step shows the alarm colour, from a true left
    // by the last alarm it shows NormalColor.
    m_blinkPhase = !m_blinkPhase;
    m_panel.SetBackColor(m_blinkPhase ? m_alarmColour : m_colours.NormalColor);
}

}  // namespace qm52::display
