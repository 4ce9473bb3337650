// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point of libqm52sound.so: Qt Multimedia's sound, made with new, owned by the
// caller.
#include "display/AlarmSoundModule.h"

#include <type_traits>

#include "display/QtAlarmSound.h"

extern "C" __attribute__((visibility("default"))) qm52::display::AlarmSound*
qm52_make_alarm_sound() {
    static_assert(
        std::is_same_v<decltype(&qm52_make_alarm_sound), qm52::display::MakeAlarmSoundFunction>);
    return new qm52::display::QtAlarmSound();
}
