// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/MetricsText.h"

#include "platform/ProgramVersion.h"

namespace qm52::feeds {

namespace {

void AppendMetric(std::string& out, const char* name, const char* type, const char* help,
                  const std::string& labels, const std::string& value) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
    out += name;
    out += labels;
    out += ' ';
    out += value;
    out += '\n';
}

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string MetricsText(const FeedSnapshot& s) {
    std::string out;
    if (s.Temperature && s.Sensor) {
        const std::string labels = "{sensor=\"" + EscapeLabelValue(s.Sensor->Type) +
                                   "\",serial=\"" + EscapeLabelValue(s.Sensor->Serial) + "\"}";
        AppendMetric(out, "qm52_temperature_celsius", "gauge",
                     "Current temperature of the sensor; absent while there is no valid reading "
                     "(stopped, sensor error, demonstration).",
                     labels, NumberText(*s.Temperature));
    }
    if (s.LastReadingTime) {
        AppendMetric(out, "qm52_last_reading_timestamp_seconds", "gauge",
                     "When the last valid reading was taken, in seconds since 1970.", "",
                     NumberText(*s.LastReadingTime));
    }
    AppendMetric(out, "qm52_sensor_error", "gauge",
                 "1 while the latest reading failed and was reported as a sensor error.", "",
                 Flag(s.SensorError));
    AppendMetric(out, "qm52_alarm", "gauge", "1 while the temperature alarm is on.", "",
                 Flag(s.Alarm));
    AppendMetric(out, "qm52_measuring", "gauge", "1 while the program measures.", "",
                 Flag(s.Measuring));
    AppendMetric(out, "qm52_alarm_low_celsius", "gauge", "Low alarm level.", "",
                 NumberText(s.LowLevel));
    AppendMetric(out, "qm52_alarm_high_celsius", "gauge", "High alarm level.", "",
                 NumberText(s.HighLevel));
    AppendMetric(out, "qm52_readings_total", "counter",
                 "Readings taken, including failed and silently retried ones.", "",
                 std::to_string(s.Readings));
    AppendMetric(out, "qm52_reading_failures_total", "counter",
                 "Failed readings, including silently retried ones.", "",
                 std::to_string(s.FailedReadings));
    AppendMetric(out, "qm52_reconnects_total", "counter",
                 "Serial lines reopened after the adapter was lost.", "",
                 std::to_string(s.Reconnects));
    AppendMetric(out, "qm52_export_errors_total", "counter",
                 "Exports that could not write the temperature files.", "",
                 std::to_string(s.ExportErrors));
    AppendMetric(out, "qm52_build_info", "gauge", "The program's version.",
                 "{version=\"" + EscapeLabelValue(platform::ProgramVersion) + "\"}", "1");
    return out;
}

}  // namespace qm52::feeds
