// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Options.h"

#include <cstdlib>

#include "tools/owsim/Hex.h"
#include "tools/owsim/Rom.h"

namespace qm52::owsim {

// Turns the command line into settings and a list of control commands: an "add" for each device,
// then the commands that act on them. ParseOptions gathers the two groups separately in one pass,
// so --temp may stand before --sensor. Values that go into commands are not checked here but when
// the command runs. A result of nothing means help when `error` is empty and a mistake otherwise,
// so `error` must be empty on entry.
const char* const kUsage =
    "usage: owsim [--type ds18b20|ds18s20|ds1820|other] [--rom HEX] [--family HEX] [--temp C]\n"
    "             [--sensor TYPE[,rom=HEX][,temp=C][,parasite]]... [--config HEX]\n"
    "             [--fault FAULT] [--line-timing] [--latency MS] [--sensor-timing]\n"
    "             [--log FILE] [--seed N] [--ignore-stdin]\n"
    "Prints the pseudo-terminal's path, then answers control commands on stdin.\n";

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    std::optional<SensorType> type;
    std::optional<Rom> rom;
    std::optional<std::uint8_t> family;
    std::vector<std::string> devices;  // --sensor specs, in bus order
    std::vector<std::string> later;    // commands that need the devices in place
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help") {
            error.clear();
            return std::nullopt;
        }
        if (name == "--ignore-stdin") {
            options.readStdin = false;
            continue;
        }
        if (name == "--line-timing" || name == "--sensor-timing") {
            later.push_back(name == "--line-timing" ? "timing line on" : "timing sensor on");
            continue;
        }
        // Options without a value have been dealt with above; whatever gets here takes the next
        // argument, even one that begins with dashes.
        if (i + 1 >= arguments.size()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        if (name == "--type") {
            type = ParseSensorType(value);
            if (!type) error = "--type is ds18b20, ds18s20, ds1820 or other";
        } else if (name == "--rom") {
            rom = ParseRom(value);
            if (!rom) error = "--rom needs 14 or 16 hex digits";
        } else if (name == "--family") {
            const auto bytes = ParseHexBytes(value);
            if (bytes && bytes->size() == 1)
                family = bytes->front();
            else
                error = "--family needs one byte in hex";
        } else if (name == "--sensor") {
            devices.push_back("add " + value);
        } else if (name == "--temp" || name == "--config" || name == "--fault" ||
                   name == "--latency") {
            // Dropping the two dashes leaves the control verb: --temp 21.5 becomes "temp 21.5",
            // which acts on the first device.
            later.push_back(name.substr(2) + " " + value);
        } else if (name == "--log") {
            options.logFile = value;
        } else if (name == "--seed") {
            char* end = nullptr;
            options.seed = static_cast<unsigned>(std::strtoul(value.c_str(), &end, 10));
            if (value.empty() || *end != '\0') error = "--seed needs a number";
        } else {
            error = "unknown option " + name;
        }
        if (!error.empty()) return std::nullopt;
    }
    // Tested after the loop, so the conflict is found in whichever order the options came.
    if (!devices.empty() && (type || rom || family)) {
        error = "--sensor describes each device: no --type, --rom or --family beside it";
        return std::nullopt;
    }
    if (devices.empty()) {
        // The type picks the default ROM; a ROM or family given without a type picks the type.
        Rom chosen = rom ? *rom : DefaultRom(type.value_or(SensorType::Ds18b20));
        if (family) {
            // The family replaces the first byte even of a ROM given with --rom, so the CRC has to
            // be computed anew.
            chosen[0] = *family;
            UpdateRomCrc(chosen);
        }
        // An explicit type wins over the ROM's family: --type ds18b20 --family 10 adds a ds18b20
        // whose ROM begins with 10.
        devices.push_back("add " + SensorTypeName(type.value_or(TypeOfRom(chosen))) +
                          ",rom=" + HexBytes(chosen.data(), chosen.size()));
    }
    options.setup = devices;
    // The devices must come first: "temp" on an empty bus is answered with an error.
    options.setup.insert(options.setup.end(), later.begin(), later.end());
    return options;
}

}  // namespace qm52::owsim
