// SPDX-License-Identifier: GPL-3.0-or-later
// The command run at alarm events: its command line split into the program and its
// arguments once, when the user sets it, and the facts of an event as environment
// variables. No shell ever sees a value: the words are fixed by the user's line, and the
// values reach the command only through its environment.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "alarm/AlarmRule.h"

namespace qm52::alarm {

struct SplitLine {
    std::vector<std::string> Words;  // the program, then its arguments; empty on an error
    std::string Error;               // empty when the line is usable
};

// Words are separated by blanks (spaces, tabs). 'single quotes' keep everything in them as
// it is; "double quotes" too, but \" and \\ in them stand for " and \. Outside quotes a
// backslash before a blank, a quote or a backslash takes that character as it is; any other
// backslash is kept (so C:\Tools\alert.exe stays a path). Nothing else is special: no
// variables, no wildcards, no pipes or redirections. An unterminated quote is an error; so
// is a line of no words.
SplitLine SplitCommandLine(const std::string& line);

// What the command is told about the sensor the event concerns.
struct EventSensor {
    std::string Id;    // sixteen hex digits of the ROM code; empty for the demonstration
    std::string Name;  // as the user knows the sensor
};

// The wall-clock time of an event as the environment gives it: "2026-12-18T14:03:07+01:00".
using EventTimeText = std::string;

using Environment = std::vector<std::pair<std::string, std::string>>;

// QM52_EVENT (alarm_start, alarm_end, sensor_error, sensor_recovery), QM52_SENSOR_ID,
// QM52_SENSOR_NAME, QM52_VALUE, QM52_LEVEL, QM52_TIME, QM52_LOW_LEVEL, QM52_HIGH_LEVEL, and
// for alarms QM52_SIDE (low, high); for an end QM52_REASON, QM52_EXTREME and QM52_DURATION
// (seconds); QM52_SUMMARY and QM52_MESSAGE hold the desktop notice's two lines.
Environment CommandEnvironment(const AlarmEvent& event, const EventSensor& sensor,
                               measure::Temp lol, measure::Temp hil, const EventTimeText& time,
                               const std::string& summary, const std::string& message);

// "alarm_start" and the rest, as QM52_EVENT says.
const char* EventName(EventKind kind);

}  // namespace qm52::alarm
