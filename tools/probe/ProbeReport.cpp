// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/probe/ProbeReport.h"

#include <cstdio>

namespace qm52::probe {

namespace {

// Both scales to four places: a reading is a multiple of 1/16 degree Celsius, which is exact
// in four decimal places, and so is 9/5 of it.
std::string Fixed(long double value) {
    char text[32];
    // snprintf cuts the text at 31 characters instead of overrunning the buffer. The decimal mark
    // follows LC_NUMERIC, and the JSON output needs the point of the "C" locale.
    std::snprintf(text, sizeof text, "%.4Lf", value);
    return text;
}

// For example, 25.0625 gives 225.5625 / 5 + 32 = 77.1125.
long double Fahrenheit(long double celsius) { return celsius * 9 / 5 + 32; }

// Pads to two digits, so 5 becomes "0x05". The buffer holds up to five hex digits after the
// prefix.
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Goes into the tab-separated line only; the JSON form carries the plain parasite flag instead.
constexpr const char* ParasiteWarning =
    "parasite power: an echoing adapter gives it no strong pull-up, so it converts alone";

std::string DeviceState(const ProbeBusDevice& device) {
    // Tested before read, because a device that is no sensor has no reading either and would
    // otherwise count as an error.
    if (!device.isSensor) return "not-a-sensor";
    return device.read ? "reading" : "error";
}

std::string DeviceLine(const ProbeBusDevice& device) {
    std::string line = device.serial + "\t" + device.sensor + "\t" +
                       (device.read ? Fixed(device.celsius) : "-") + "\t" + DeviceState(device);
    // The kind joins the state column after a space, not a tab, so the columns keep their places;
    // the parasite warning, when present, is a fifth column.
    if (device.isSensor && !device.read) line += " " + device.errorKind;
    if (device.parasite) line += std::string("\t") + ParasiteWarning;
    return line + "\n";
}

std::string DeviceJson(const ProbeBusDevice& device) {
    std::string json = "{\"serial\":" + JsonString(device.serial) +
                       ",\"sensor\":" + JsonString(device.sensor) +
                       ",\"state\":" + JsonString(DeviceState(device)) +
                       ",\"parasite\":" + (device.parasite ? "true" : "false");
    // At most one tail follows the common fields: the two temperatures for a reading, the error
    // object for a sensor that failed, and nothing for a device that is no sensor.
    if (device.read)
        json += ",\"celsius\":" + Fixed(device.celsius) +
                ",\"fahrenheit\":" + Fixed(Fahrenheit(device.celsius));
    else if (device.isSensor)
        json += ",\"error\":{\"kind\":" + JsonString(device.errorKind) +
                ",\"message\":" + JsonString(device.errorText) + "}";
    return json + "}";
}

}  // namespace

const char* FailureKind(bus::ReadFailure failure) {
    // The switch has no default, which lets a compiler warn when an enumerator lacks a case; the
    // return after it catches values outside the enumeration.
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
        // Where char is signed, a byte such as 0xC3 is negative and would pass the test for
        // control characters below 0x20. As unsigned it is copied unchanged, so UTF-8 text stays
        // intact.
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
    // The JSON object leaves out the family and the display text, which only the key=value form
    // prints.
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

std::string BusText(const std::vector<ProbeBusDevice>& devices, bool json) {
    std::string text;
    for (const ProbeBusDevice& device : devices) {
        // Text that is still empty marks the first device, which gets the opening bracket; later
        // ones get a comma.
        if (json)
            text += (text.empty() ? "[" : ",") + DeviceJson(device);
        else
            text += DeviceLine(device);
    }
    // Without devices the loop never wrote the bracket, so it is added here and the result is "[]"
    // and a line feed. The plain form is then an empty string.
    return json ? (text.empty() ? "[" : text) + "]\n" : text;
}

std::string FailureText(const ProbeFailure& failure, bool json) {
    // The two closing braces end the inner error object and the outer one.
    if (json)
        return "{\"port\":" + JsonString(failure.port) +
               ",\"error\":{\"kind\":" + JsonString(failure.kind) +
               ",\"message\":" + JsonString(failure.message) + "}}\n";
    return failure.message + "\n";
}

}  // namespace qm52::probe
