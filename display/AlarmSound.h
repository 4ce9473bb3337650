// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm sound as the alarm sees it: started in an endless loop and stopped. Tests put a
// counting sound in its place.
#pragma once

#include <memory>

namespace qm52::display {

class AlarmSound {
  public:
    virtual ~AlarmSound() = default;
    virtual void PlayLoop() = 0;
    virtual void Stop() = 0;
};

// The system's alarm sound: Qt Multimedia's (QtAlarmSound, in the module that
// LoadedAlarmSound loads at the first alarm) or, on Windows, winmm's (WinAlarmSound).
std::unique_ptr<AlarmSound> SystemAlarmSound();

}  // namespace qm52::display
