// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Alarm.h"

namespace qm52::display {

Alarm::Alarm(QTimer& timer, AlarmSound& sound, const measure::DisplayColours& colours,
             ValuePanel& panel, std::function<void()> restoreApplication)
    : m_timer(timer),
      m_sound(sound),
      m_colours(colours),
      m_panel(panel),
      m_restoreApplication(std::move(restoreApplication)) {}

void Alarm::CheckAlarm(measure::Temp t, const AlarmLevels& levels) {
    const bool below = t < levels.LoL;
    const bool outOfRange = below || t > levels.HiL;
    if (!(outOfRange && levels.SignalUse && levels.ControlT)) {
        StopAlarm();
        return;
    }
    if (IsOn()) return;  // the colour of the start holds, also across the range
    m_restoreApplication();
    m_alarmColour = below ? levels.LoTColor : levels.HiTColor;
    StartAlarm();
    m_timer.start();
}

void Alarm::StartAlarm() { m_sound.PlayLoop(); }

void Alarm::StopAlarm() {
    if (!IsOn()) return;
    m_sound.Stop();
    m_timer.stop();
}

void Alarm::TimerTimer() {
    m_blinkPhase = !m_blinkPhase;
    m_panel.SetBackColor(m_blinkPhase ? m_alarmColour : m_colours.NormalColor);
}

}  // namespace qm52::display
