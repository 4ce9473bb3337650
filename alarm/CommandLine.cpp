// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarm/CommandLine.h"

#include "measure/TempFormat.h"

namespace qm52::alarm {

namespace {

// Prepares what an alarm command is given. SplitCommandLine walks the user's line once, character
// by character, and yields words or an error text; CommandEnvironment turns an event into pairs of
// name and value. The two share no state, and the name functions supply fixed texts for the
// values.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* ReasonName(EndReason reason) {
    switch (reason) {
        case EndReason::Cleared:
            return "cleared";
        case EndReason::SensorError:
            return "sensor_error";
        case EndReason::SwitchedOff:
            return "switched_off";
        case EndReason::Stopped:
            return "stopped";
    }
    return "";
}

}  // namespace

SplitLine SplitCommandLine(const std::string& line) {
    SplitLine result;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (inWord) result.Words.push_back(std::move(word));
            // A moved-from string has unspecified content, so it is cleared before the next word.
            word.clear();
            inWord = false;
            continue;
        }
        // Set before quotes are looked at, so that '' yields an empty argument: a '' b gives three
        // words.
        inWord = true;
        if (c == '\\' && i + 1 < line.size() &&
            (IsBlank(line[i + 1]) || line[i + 1] == '"' || line[i + 1] == '\'' ||
             line[i + 1] == '\\')) {
            word += line[++i];
        } else if (c == '\'' || c == '"') {
            const std::size_t open = i;
            // Stops on the closing quote, which the outer loop's ++i then steps over. The word
            // stays open, so a"b c"d becomes the single word ab cd.
            for (++i; i < line.size() && line[i] != c; ++i) {
                if (c == '"' && line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word += line[i];
            }
            // Running off the end means no closing quote came. Words gathered so far are dropped,
            // and the reported position counts from 1.
            if (i == line.size())
                return {{},
                        "The quote at position " + std::to_string(open + 1) + " is not closed."};
        } else {
            word += c;
        }
    }
    if (inWord) result.Words.push_back(std::move(word));
    if (result.Words.empty()) result.Error = "The command line names no program.";
    return result;
}

const char* EventName(EventKind kind) {
    switch (kind) {
        case EventKind::AlarmStart:
            return "alarm_start";
        case EventKind::AlarmEnd:
            return "alarm_end";
        case EventKind::SensorError:
            return "sensor_error";
        case EventKind::SensorRecovery:
            return "sensor_recovery";
    }
    return "";
}

Environment CommandEnvironment(const AlarmEvent& event, const EventSensor& sensor,
                               measure::Temp lol, measure::Temp hil, const EventTimeText& time,
                               const std::string& summary, const std::string& message) {
    using measure::FormatTemp;
    const bool isAlarm = event.Kind == EventKind::AlarmStart || event.Kind == EventKind::AlarmEnd;
    // A value at or above InvalidTemp counts as no reading; QM52_VALUE is then present but empty.
    const bool known = event.Value < measure::InvalidTemp;
    Environment env{{"QM52_EVENT", EventName(event.Kind)},
                    {"QM52_SENSOR_ID", sensor.Id},
                    {"QM52_SENSOR_NAME", sensor.Name},
                    {"QM52_VALUE", known ? FormatTemp(event.Value) : ""},
                    {"QM52_LEVEL", isAlarm ? FormatTemp(event.Level) : ""},
                    {"QM52_LOW_LEVEL", FormatTemp(lol)},
                    {"QM52_HIGH_LEVEL", FormatTemp(hil)},
                    {"QM52_TIME", time},
                    {"QM52_SUMMARY", summary},
                    {"QM52_MESSAGE", message}};
    // Left out altogether for sensor events, whereas QM52_LEVEL stays in place with an empty
    // value.
    if (isAlarm) env.emplace_back("QM52_SIDE", event.Below ? "low" : "high");
    if (event.Kind == EventKind::AlarmEnd) {
        env.emplace_back("QM52_REASON", ReasonName(event.Reason));
        env.emplace_back("QM52_EXTREME", FormatTemp(event.Extreme));
        // Whole seconds, the rest cut off: 1999 ms gives 1.
        env.emplace_back("QM52_DURATION", std::to_string(event.DurationMs / 1000));
    }
    return env;
}

}  // namespace qm52::alarm
