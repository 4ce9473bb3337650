// SPDX-License-Identifier: GPL-3.0-or-later
// What the probe prints: a reading as key=value lines or one JSON object on standard output;
// a failure as one line on standard error, or as a JSON object with its kind on standard
// output.
#pragma once

#include <string>
#include <vector>

#include "bus/ReadFailure.h"

namespace qm52::probe {

struct ProbeReading {
    std::string port;
    unsigned family = 0;
    std::string sensor;  // "DS18B20", "DS18S20" or "DS1820"
    std::string serial;
    long double celsius = 0;
    std::string text;  // as the program shows it
};

// One device of the bus as --all reports it.
struct ProbeBusDevice {
    std::string serial;  // the sensor's identity, 16 hex digits
    std::string sensor;  // "DS18B20", "DS18S20", "DS1820", or "unknown": no temperature sensor
    bool isSensor = false;
    bool parasite = false;  // powered from the data line
    bool read = false;      // a valid reading in celsius
    long double celsius = 0;
    std::string errorKind;  // when a sensor was not read: FailureKind
    std::string errorText;  // and its message
};

struct ProbeFailure {
    std::string port;
    std::string kind;  // "port", or what the search or the reading met: "bus-short", ...
    std::string message;
};

// A failure's kind for scripts: "no-presence", "bus-short", "crc", ...
const char* FailureKind(bus::ReadFailure failure);

// The text of a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

std::string ReadingText(const ProbeReading& reading, bool json);

// One tab-separated line per device (serial, sensor, celsius or "-", state: "reading",
// "error <kind>" or "not-a-sensor", and for a parasite sensor a warning), or one JSON array
// of objects (serial, sensor, state, parasite; celsius and fahrenheit, or error {kind,
// message}).
std::string BusText(const std::vector<ProbeBusDevice>& devices, bool json);

// The line for standard error, or the JSON object for standard output.
std::string FailureText(const ProbeFailure& failure, bool json);

}  // namespace qm52::probe
