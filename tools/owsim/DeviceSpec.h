// SPDX-License-Identifier: GPL-3.0-or-later
// How the command line and the control language describe and name one device on the bus.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/owsim/Rom.h"
#include "tools/owsim/SensorType.h"

namespace qm52::owsim {

// TYPE[,rom=HEX][,temp=C][,parasite], e.g. "ds18s20,rom=10 11 22 33 44 55 66,temp=-3".
struct DeviceSpec {
    SensorType type = SensorType::Ds18b20;
    std::optional<Rom> rom;         // none: the type's default, made unique on the bus
    std::optional<int> sixteenths;  // none: the device's default temperature
    bool parasite = false;
};

// The device that text describes, or nothing with `error` set.
std::optional<DeviceSpec> ParseDeviceSpec(std::string_view text, std::string& error);

// A temperature in °C within the sensors' range, in 1/16 °C; nothing with `error` set.
std::optional<int> ParseTemperature(const std::string& text, std::string& error);

// A device's name in the control language: the ROM as the program under test writes it,
// family, the six serial bytes most significant first, CRC; sixteen upper-case digits.
std::string DeviceName(const Rom& rom);

// The ROM with its six serial bytes in reverse order: turns a device name's byte order into
// the read order and back.
Rom ReverseSerial(Rom rom);

}  // namespace qm52::owsim
