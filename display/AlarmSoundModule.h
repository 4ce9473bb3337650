// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm sound module (libqm52sound.so, not on Windows): Qt Multimedia and the libraries
// of the sound server behind it, loaded when the alarm first sounds instead of with the
// program, where they would cost every start the time of their loading.
#pragma once

namespace qm52::display {

class AlarmSound;

// Found as libuartio.so is: through the program's RUNPATH.
inline constexpr char AlarmSoundModuleName[] = "libqm52sound.so";
inline constexpr char MakeAlarmSoundSymbol[] = "qm52_make_alarm_sound";
using MakeAlarmSoundFunction = AlarmSound* (*)();

}  // namespace qm52::display
