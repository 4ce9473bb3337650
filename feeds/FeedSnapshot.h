// SPDX-License-Identifier: GPL-3.0-or-later
// What the feeds tell other systems, made from one state of the program in one go, so that
// the text and message builders need neither Qt nor the program state itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm52::feeds {

// The sensor a reading belongs to.
struct SensorName {
    std::string Type;    // "DS18B20", ...
    std::string Serial;  // the ROM code as sixteen hex digits
    bool operator==(const SensorName&) const = default;
};

// One temperature sensor of the bus as the feeds tell it.
struct SensorFeed {
    SensorName Sensor;
    std::string Name;  // the user's name for it, plain text; empty when it has none
    // Its temperature while a valid reading of it is current (measuring, read this
    // measurement, not failing, not gone). In °C.
    std::optional<double> Temperature;
    std::optional<double> LastReadingTime;  // seconds since 1970, kept as for the shown sensor
    bool Error = false;                     // its latest reading failed, or it stopped answering
    bool Gone = false;                      // it stopped answering
    bool Shown = false;  // the sensor the window shows: the alarm and the top-level values
    bool operator==(const SensorFeed&) const = default;
};

struct FeedSnapshot {
    std::optional<SensorName> Sensor;  // none in the demonstration and before a search
    // The temperature, present only while a valid reading of that sensor is current: while
    // measuring, without a sensor error. In °C.
    std::optional<double> Temperature;
    // When the last valid reading of that sensor was taken, in seconds since 1970; kept after
    // a stop or an error, so that a reader can tell how old the last value is.
    std::optional<double> LastReadingTime;
    bool SensorError = false;
    bool Alarm = false;
    bool Measuring = false;
    double LowLevel = 0.0;   // LoL, °C
    double HighLevel = 0.0;  // HiL, °C
    std::uint64_t Readings = 0;
    std::uint64_t FailedReadings = 0;
    std::uint64_t Reconnects = 0;  // serial lines reopened after a loss
    std::uint64_t ExportErrors = 0;
    std::uint64_t HistoryErrors = 0;  // troubles of the history file, each told once
    // Every temperature sensor of the bus in search order, the shown one among them with the
    // values above; empty in the demonstration and before a search.
    std::vector<SensorFeed> Sensors;

    bool operator==(const FeedSnapshot&) const = default;
};

// The shortest text that reads back as the same double ("23.5", "-0.0625", "125").
std::string NumberText(double value);

}  // namespace qm52::feeds
