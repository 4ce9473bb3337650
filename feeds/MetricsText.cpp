// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/MetricsText.h"

#include "platform/ProgramVersion.h"

namespace qm52::feeds {

namespace {

// The text format allows one HELP and one TYPE line per metric name, ahead of its samples. A
// metric with several samples therefore calls this once and then AppendSample for each sensor.
void AppendHeader(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// The labels go out as they are: either empty or a complete group in braces whose values are
// already escaped.
void AppendSample(std::string& out, const char* name, const std::string& labels,
                  const std::string& value) {
    out += name;
    out += labels;
    out += ' ';
    out += value;
    out += '\n';
}

void AppendMetric(std::string& out, const char* name, const char* type, const char* help,
                  const std::string& labels, const std::string& value) {
    AppendHeader(out, name, type, help);
    AppendSample(out, name, labels, value);
}

// The labels of a sensor's samples: its type, its identity and, when it has one, its name.
std::string SensorLabels(const SensorName& sensor, const std::string& name) {
    // Gives, for instance, {sensor="DS18B20",serial="28FF",name="Attic"}. The name is the user's
    // own text, and an unescaped quote in it would end the label early and spoil the line for the
    // scraper.
    std::string labels = "{sensor=\"" + EscapeLabelValue(sensor.Type) + "\",serial=\"" +
                         EscapeLabelValue(sensor.Serial) + "\"";
    if (!name.empty()) labels += ",name=\"" + EscapeLabelValue(name) + "\"";
    return labels + "}";
}

constexpr const char* TemperatureName = "qm52_temperature_celsius";
constexpr const char* TemperatureHelp =
    "Current temperature of the sensor; absent while there is no valid reading "
    "(stopped, sensor error, demonstration).";

// One temperature sample per sensor with a current reading, then each sensor's error and the
// time of its last valid reading.
void AppendSensors(std::string& out, const std::vector<SensorFeed>& sensors) {
    // The first pass only finds out whether there is a sample at all, so that no header is written
    // without one.
    bool anyTemperature = false;
    for (const SensorFeed& sensor : sensors) anyTemperature |= sensor.Temperature.has_value();
    if (anyTemperature) {
        AppendHeader(out, TemperatureName, "gauge", TemperatureHelp);
        for (const SensorFeed& sensor : sensors) {
            if (sensor.Temperature)
                AppendSample(out, TemperatureName, SensorLabels(sensor.Sensor, sensor.Name),
                             NumberText(*sensor.Temperature));
        }
    }
    // Needs no such pass: every sensor has an error sample, and MetricsText calls this function
    // only with a list that is not empty.
    AppendHeader(out, "qm52_sensor_reading_error", "gauge",
                 "1 while the sensor's latest reading failed or it stopped answering.");
    for (const SensorFeed& sensor : sensors) {
        AppendSample(out, "qm52_sensor_reading_error", SensorLabels(sensor.Sensor, sensor.Name),
                     sensor.Error ? "1" : "0");
    }
    // The same check as for the temperature; returning here is possible because the times are the
    // last metric of this function.
    bool anyTime = false;
    for (const SensorFeed& sensor : sensors) anyTime |= sensor.LastReadingTime.has_value();
    if (!anyTime) return;
    AppendHeader(out, "qm52_sensor_last_reading_timestamp_seconds", "gauge",
                 "When the sensor's last valid reading was taken, in seconds since 1970.");
    for (const SensorFeed& sensor : sensors) {
        if (sensor.LastReadingTime)
            AppendSample(out, "qm52_sensor_last_reading_timestamp_seconds",
                         SensorLabels(sensor.Sensor, sensor.Name),
                         NumberText(*sensor.LastReadingTime));
    }
}

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

// Each character of the value is looked at once, so the backslashes added here are not escaped
// again. A quote becomes two characters, a backslash and the quote. Bytes of UTF-8 characters
// beyond ASCII pass unchanged, since none of them equals one of the three special characters.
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
    // The list already includes the shown sensor, so its temperature is taken from there; writing
    // s.Temperature as well would report the same sensor twice. The second branch serves a
    // snapshot that has a shown sensor but an empty list, and has no name to give.
    if (!s.Sensors.empty()) {
        AppendSensors(out, s.Sensors);
    } else if (s.Temperature && s.Sensor) {
        AppendMetric(out, TemperatureName, "gauge", TemperatureHelp, SensorLabels(*s.Sensor, ""),
                     NumberText(*s.Temperature));
    }
    // This is the shown sensor's time under a metric name of its own, so it stands beside the
    // labelled times without mixing with them.
    if (s.LastReadingTime) {
        AppendMetric(out, "qm52_last_reading_timestamp_seconds", "gauge",
                     "When the last valid reading was taken, in seconds since 1970.", "",
                     NumberText(*s.LastReadingTime));
    }
    // From here on each metric is written in every answer, with 0 where there is nothing to
    // report, so its series has no gaps while the program is scraped.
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
    // The counters are 64-bit integers and go through to_string, which keeps every digit;
    // NumberText takes a double, which is exact only up to 2^53.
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
    AppendMetric(out, "qm52_history_errors_total", "counter",
                 "Troubles writing the history file (full disk, read-only, locked, damaged).", "",
                 std::to_string(s.HistoryErrors));
    // A sample's value must be a number, so the version travels in a label and the value is a
    // constant 1.
    AppendMetric(out, "qm52_build_info", "gauge", "The program's version.",
                 "{version=\"" + EscapeLabelValue(platform::ProgramVersion) + "\"}", "1");
    // Served only while the program runs: a scraper that gets no answer records 0 itself.
    AppendMetric(out, "qm52_up", "gauge", "1 while the program runs.", "", "1");
    return out;
}

}  // namespace qm52::feeds
