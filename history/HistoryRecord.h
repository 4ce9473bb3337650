// SPDX-License-Identifier: GPL-3.0-or-later
// What the history keeps: one sensor's reading of one cycle, and the rows read back for a
// range (raw readings, or one row a minute once thinned).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm52::history {

// Valid, failed (with the failure's name, e.g. "BusShort") or gone (stopped answering).
enum class Quality : std::uint8_t { Valid, Failed, Gone };

struct Record {
    std::int64_t TimeMs = 0;  // UTC, milliseconds since 1970
    std::string SensorId;     // 16 upper-case hex digits
    double Measured = 0.0;    // °C as read, before the calibration offset
    double Value = 0.0;       // °C after the offset
    Quality State = Quality::Valid;
    std::string Failure;  // the failure's name when Failed, else empty
    bool operator==(const Record&) const = default;
};

// A stored reading of one sensor, as read back.
struct StoredReading {
    std::int64_t TimeMs = 0;
    double Measured = 0.0;
    double Value = 0.0;
    Quality State = Quality::Valid;
    std::string Failure;
    bool operator==(const StoredReading&) const = default;
};

// One minute of one sensor: its valid readings' extremes, mean and count.
struct MinuteRow {
    std::int64_t Minute = 0;  // UTC minutes since 1970
    double Low = 0.0;
    double Mean = 0.0;
    double High = 0.0;
    std::int64_t Count = 0;
    bool operator==(const MinuteRow&) const = default;
};

// Rows read back, by sensor id, each sensor's in time order.
template <class Row>
using BySensor = std::map<std::string, std::vector<Row>>;

// Temperatures are stored as whole ten-thousandths of a degree: exact for the sensors'
// sixteenths, three bytes a value instead of eight.
inline constexpr double StoredUnitsPerDegree = 10000.0;
inline constexpr std::int64_t MsPerMinute = 60'000;

std::int64_t ToStoredUnits(double degrees);
double FromStoredUnits(std::int64_t units);

// "Valid", "Gone" or the failure's name; and back (an unknown text reads as Failed).
std::string QualityText(Quality quality, const std::string& failure);
Quality QualityOf(const std::string& text);

}  // namespace qm52::history
