// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/DeviceSpec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/owsim/Hex.h"
#include "tools/owsim/Scratchpad.h"

namespace qm52::owsim {

namespace {
// Turns descriptions of devices and temperatures into checked values, and ROMs into names.
// ParseDeviceSpec walks the comma-separated parts and takes a non-empty `error` as its sign of
// failure, so callers must pass it in empty. DeviceName relies on ReverseSerial, which undoes
// itself when applied twice.
constexpr int kSixteenthsPerDegree = 16;
constexpr int kFirstSerialByte = 1;
constexpr int kLastSerialByte = 6;
}  // namespace

std::optional<int> ParseTemperature(const std::string& text, std::string& error) {
    char* end = nullptr;
    const double celsius = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", which must not reach lround.
    if (text.empty() || *end != '\0' || !std::isfinite(celsius)) {
        error = "temp needs a temperature in °C";
        return std::nullopt;
    }
    // Rounds to the nearest step: 21.53 is 344.48 sixteenths and becomes 344.
    const long sixteenths = std::lround(celsius * kSixteenthsPerDegree);
    if (sixteenths < kMinSixteenths || sixteenths > kMaxSixteenths) {
        error = "temperature outside -55 to 125 °C";
        return std::nullopt;
    }
    return static_cast<int>(sixteenths);
}

std::optional<DeviceSpec> ParseDeviceSpec(std::string_view text, std::string& error) {
    DeviceSpec spec;
    std::size_t start = 0;
    // With <=, empty text still yields one part and a trailing comma an empty last one; both are
    // refused.
    for (bool first = true; start <= text.size(); first = false) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string part(text.substr(start, comma - start));
        start = comma + 1;
        const std::string key = part.substr(0, part.find('='));
        const std::string value = key.size() < part.size() ? part.substr(key.size() + 1) : "";
        // The type has to come first because the temp and parasite branches depend on it.
        if (first) {
            const auto type = ParseSensorType(part);
            if (!type) error = "a device is ds18b20, ds18s20, ds1820 or other";
            spec.type = type.value_or(SensorType::Ds18b20);
        } else if (key == "rom") {
            spec.rom = ParseRom(value);
            if (!spec.rom) error = "rom= needs 14 or 16 hex digits";
        } else if (key == "temp" && spec.type != SensorType::Other) {
            spec.sixteenths = ParseTemperature(value, error);
        } else if (part == "parasite" && spec.type != SensorType::Other) {
            spec.parasite = true;
        } else {
            error =
                "a device is TYPE[,rom=HEX][,temp=C][,parasite] (no temp or parasite for other), "
                "not " +
                part;
        }
        if (!error.empty()) return std::nullopt;
    }
    return spec;
}

std::string DeviceName(const Rom& rom) {
    const Rom named = ReverseSerial(rom);
    return HexBytes(named.data(), named.size());
}

Rom ReverseSerial(Rom rom) {
    // The end is exclusive, hence the + 1. Family and CRC stay in place, and the CRC isn't
    // recomputed.
    std::reverse(rom.begin() + kFirstSerialByte, rom.begin() + kLastSerialByte + 1);
    return rom;
}

}  // namespace qm52::owsim
