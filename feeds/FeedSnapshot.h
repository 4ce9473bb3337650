// What the feeds tell other systems, taken from the program state in one go on the GUI
// thread, so that the text and message builders need neither Qt nor the state itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm52::feeds {

struct FeedSnapshot {
    std::string SensorType;  // "DS18B20", ... ; empty while no sensor was found
    std::string Serial;      // the ROM code as sixteen hex digits; empty without a sensor
    std::optional<double> Temperature;  // the last valid reading of this sensor, in °C
    bool SensorError = false;
    bool Alarm = false;
    bool Measuring = false;
    double LowLevel = 0.0;   // LoL, °C
    double HighLevel = 0.0;  // HiL, °C
    std::uint64_t Readings = 0;
    std::uint64_t FailedReadings = 0;
    std::uint64_t Reconnects = 0;  // serial lines reopened after a loss
};

// SerialHigh then SerialLow as sixteen upper-case hex digits, as the colors dialog shows it.
std::string SerialText(std::uint32_t serialHigh, std::uint32_t serialLow);

// The shortest text that reads back as the same double ("23.5", "-0.0625", "125").
std::string NumberText(double value);

}  // namespace qm52::feeds
