// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/probe/ProbeReport.h"

#include <cstdio>

namespace qm52::probe {

namespace {

// Both scales to four places: a reading is a multiple of 1/16 degree Celsius, which is exact
// in four decimal places, and so is 9/5 of it.
std::string Fixed(long double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4Lf", value);
    return text;
}

long double Fahrenheit(long double celsius) { return celsius * 9 / 5 + 32; }

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

const char* FailureKind(bus::ReadFailure failure) {
    switch (failure) {
        case bus::ReadFailure::None:
            return "none";
        case bus::ReadFailure::NoEcho:
            return "no-echo";
        case bus::ReadFailure::BusShort:
            return "bus-short";
        case bus::ReadFailure::NoPresence:
            return "no-presence";
        case bus::ReadFailure::LostEcho:
            return "lost-echo";
        case bus::ReadFailure::Crc:
            return "crc";
        case bus::ReadFailure::NotASensor:
            return "not-a-sensor";
        case bus::ReadFailure::PowerOnValue:
            return "power-on-value";
        case bus::ReadFailure::ZeroCount:
            return "zero-count";
        case bus::ReadFailure::OutOfRange:
            return "out-of-range";
        case bus::ReadFailure::Unconfirmed:
            return "unconfirmed";
        case bus::ReadFailure::LineLost:
            return "line-lost";
        case bus::ReadFailure::SearchEndless:
            return "search-endless";
    }
    return "unknown";
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string ReadingText(const ProbeReading& reading, bool json) {
    if (json)
        return "{\"port\":" + JsonString(reading.port) +
               ",\"sensor\":" + JsonString(reading.sensor) +
               ",\"serial\":" + JsonString(reading.serial) +
               ",\"celsius\":" + Fixed(reading.celsius) +
               ",\"fahrenheit\":" + Fixed(Fahrenheit(reading.celsius)) + "}\n";
    return "port=" + reading.port + "\nfamily=" + Hex(reading.family) +
           "\nsensor=" + reading.sensor + "\nserial=" + reading.serial +
           "\ncelsius=" + Fixed(reading.celsius) +
           "\nfahrenheit=" + Fixed(Fahrenheit(reading.celsius)) + "\ntext=" + reading.text + "\n";
}

std::string FailureText(const ProbeFailure& failure, bool json) {
    if (json)
        return "{\"port\":" + JsonString(failure.port) +
               ",\"error\":{\"kind\":" + JsonString(failure.kind) +
               ",\"message\":" + JsonString(failure.message) + "}}\n";
    return failure.message + "\n";
}

}  // namespace qm52::probe
