// SPDX-License-Identifier: GPL-3.0-or-later
// What the probe prints: a reading as key=value lines or one JSON object on standard output;
// a failure as one line on standard error, or as a JSON object with its kind on standard
// output.
#pragma once

#include <string>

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

// The line for standard error, or the JSON object for standard output.
std::string FailureText(const ProbeFailure& failure, bool json);

}  // namespace qm52::probe
