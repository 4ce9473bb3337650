// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/owsim/DeviceSpec.h"
#include "tools/owsim/Hex.h"

namespace qm52::owsim {

namespace {

// Turns one line of text into calls on the bus, the adapter and the converter, and returns a
// one-line answer. Execute splits the line into a verb and an argument; the bus's verbs go to
// their own handlers, while a device's verbs pass through DeviceCommand, for the first device when
// given plainly and for a named one when they come through On. Each handler checks its whole
// argument before it changes anything, so a command answered with an error leaves the bus as it
// was. UnusedRom and Taken keep ROMs unique, which lookup by name relies on.
constexpr int kMaxLostEchoSlot = 8;
constexpr int kPerMille = 1000;
constexpr long kMaxLatencyMs = 255;  // the longest latency timer USB converters offer

const std::string kOk = "ok";
// The commands for one device; "fault" is the bus's and the first device's at once.
const std::string kDeviceVerbs[] = {"temp", "rom", "type", "config", "scratch", "parasite"};

std::string Error(const std::string& text) { return "error: " + text; }

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    // A non-blank character exists by now, so the search from the back can't fail: " ab \r" has
    // its first at 1 and its last at 2, which gives "ab".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A whole decimal number and nothing else.
bool ParseInt(const std::string& text, long& value) {
    // For empty text strtol would leave `end` on the terminator, and the test below would accept
    // it as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // A number too large for long comes back as the nearest limit, so callers must check the
    // range, as ParseFault and Latency do.
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

std::string Hex2(std::uint8_t byte) { return HexBytes(&byte, 1); }

// Looks the first word up in the table and checks the second against that row's range: "crc 3"
// gives {Crc, 3}, "none" gives {None, 0}. A third word is read only to refuse it.
std::optional<Fault> ParseFault(const std::string& argument, std::string& error) {
    std::istringstream words(argument);
    std::string name;
    std::string valueText;
    std::string extra;
    words >> name >> valueText >> extra;
    if (!extra.empty()) {
        error = "fault takes at most one number";
        return std::nullopt;
    }
    static const struct {
        const char* name;
        FaultKind kind;
        long minValue;  // 0 when the fault takes no number
        long maxValue;
    } kFaults[] = {
        {"none", FaultKind::None, 0, 0},
        {"noecho", FaultKind::NoEcho, 0, 0},
        {"empty", FaultKind::EmptyBus, 0, 0},
        {"heldlow", FaultKind::HeldLow, 0, 0},
        {"badfamily", FaultKind::BadFamily, 0, 0},
        {"crc", FaultKind::Crc, 1, 1000000},
        {"romcrc", FaultKind::RomCrc, 1, 1000000},
        {"brownout", FaultKind::BrownOut, 1, 1000000},
        {"lostecho", FaultKind::LostEcho, 1, kMaxLostEchoSlot},
        {"noise", FaultKind::Noise, 0, kPerMille},
    };
    for (const auto& fault : kFaults) {
        if (name != fault.name) continue;
        // The maximum decides, not the minimum: noise takes a number although its range starts at
        // 0.
        const bool takesNumber = fault.maxValue > 0;
        long value = 0;
        // The first comparison catches both a missing number and a superfluous one; ParseInt runs
        // only when a number is due and present.
        if (takesNumber != !valueText.empty() ||
            (takesNumber &&
             (!ParseInt(valueText, value) || value < fault.minValue || value > fault.maxValue))) {
            error = takesNumber ? name + " needs a number from " + std::to_string(fault.minValue) +
                                      " to " + std::to_string(fault.maxValue)
                                : name + " takes no number";
            return std::nullopt;
        }
        // The table's largest maximum is 1000000, so the cast to int loses nothing; `value` is
        // still 0 for a fault without a number.
        return Fault{fault.kind, static_cast<int>(value)};
    }
    // An empty argument ends here too, because an empty name matches no row.
    error =
        "fault is none, noecho, empty, heldlow, crc N, romcrc N, lostecho K, noise PERMILLE, "
        "badfamily or brownout N";
    return std::nullopt;
}

}  // namespace

std::string Controller::Execute(const std::string& line) {
    const std::string trimmed = Trim(line);
    const auto blank = trimmed.find(' ');
    const std::string verb = trimmed.substr(0, blank);
    // "temp 21.5" has its blank at 4, so the verb is "temp" and the argument "21.5"; a verb alone
    // gets an empty argument.
    const std::string argument = blank == std::string::npos ? "" : Trim(trimmed.substr(blank));
    if (verb == "add") return Add(argument);
    if (verb == "remove") return Remove(argument);
    if (verb == "on") return On(argument);
    // Extra words after list, stats or quit make the test fail, and the line falls through to the
    // unknown command at the end.
    if (verb == "list" && argument.empty()) return List();
    if (verb == "fault") return BusFault(argument);
    if (verb == "timing") return Timing(argument);
    if (verb == "latency") return Latency(argument);
    if (verb == "stats" && argument.empty()) return Stats(m_bus.First());
    if (verb == "quit" && argument.empty()) {
        // Only sets the flag that QuitRequested reports; the caller still gets an answer to pass
        // on.
        m_quit = true;
        return kOk;
    }
    // The verb is checked before the bus, so a mistyped command is called unknown even when no
    // device is there.
    if (std::ranges::find(kDeviceVerbs, verb) != std::end(kDeviceVerbs)) {
        Sensor* first = m_bus.First();
        if (first == nullptr) return Error("no device on the bus");
        // DeviceCommand has a branch for each verb in kDeviceVerbs. A verb added to the list but
        // not there would be answered as unknown.
        if (auto answer = DeviceCommand(*first, verb, argument)) return *answer;
    }
    return Error("unknown command: " + trimmed);
}

std::string Controller::Add(const std::string& argument) {
    std::string error;
    const auto spec = ParseDeviceSpec(argument, error);
    if (!spec) return Error(error);
    // A ROM asked for by name is refused when taken; only the default one is counted up to a free
    // number below.
    if (spec->rom && m_bus.Find(*spec->rom)) return Error("a device with this ROM is on the bus");
    Sensor& device = m_bus.Add(spec->type, spec->rom.value_or(UnusedRom(DefaultRom(spec->type))));
    // Without temp= the device keeps the temperature it started with.
    if (spec->sixteenths) device.SetTemperature(*spec->sixteenths);
    device.SetParasite(spec->parasite);
    return kOk + " " + DeviceName(device.GetRom());
}

std::string Controller::Remove(const std::string& argument) {
    const Sensor* device = FindNamed(argument);
    if (device == nullptr) return Error("no device " + argument + " on the bus");
    // Passes the device's own ROM, not the text, since the name may have matched in the reversed
    // byte order. The bus owns the device, so `device` must not be used after this call.
    m_bus.Remove(device->GetRom());
    return kOk;
}

std::string Controller::On(const std::string& argument) {
    std::istringstream words(argument);
    std::string name;
    std::string verb;
    words >> name >> verb;
    std::string rest;
    // Takes the remainder with its blanks, so hex bytes written as "50 05 4B" reach the command
    // whole. The device's name, read as one word, can't contain blanks.
    std::getline(words, rest);
    rest = Trim(rest);
    Sensor* device = FindNamed(name);
    if (device == nullptr) return Error("no device " + name + " on the bus");
    // Stats isn't one of DeviceCommand's verbs because it also runs without a device, so it is
    // handled here.
    if (verb == "stats" && rest.empty()) return Stats(device);
    if (auto answer = DeviceCommand(*device, verb, rest)) return *answer;
    return Error("on <device> takes temp, rom, type, config, scratch, fault, parasite or stats");
}

// Answers "ok" alone for an empty bus, otherwise adds NAME:TYPE or NAME:TYPE:parasite per device
// in bus order, so the first entry is the one plain device commands act on.
std::string Controller::List() const {
    std::string answer = kOk;
    for (const auto& device : m_bus.Devices()) {
        answer += " " + DeviceName(device->GetRom()) + ":" + SensorTypeName(device->Type());
        if (device->Parasite()) answer += ":parasite";
    }
    return answer;
}

std::optional<std::string> Controller::DeviceCommand(Sensor& device, const std::string& verb,
                                                     const std::string& argument) {
    if (verb == "temp") return Temp(device, argument);
    if (verb == "rom") return SetRom(device, argument);
    if (verb == "type") return SetType(device, argument);
    if (verb == "config") return Config(device, argument);
    if (verb == "scratch") return Scratch(device, argument);
    if (verb == "fault") return DeviceFault(device, argument);
    if (verb == "parasite") return Parasite(device, argument);
    // Nothing means the verb is not a device's, unlike an error text, which is a finished answer;
    // the caller picks its own message.
    return std::nullopt;
}

std::string Controller::Temp(Sensor& device, const std::string& argument) {
    if (device.Type() == SensorType::Other) return Error("this device is no temperature sensor");
    std::string error;
    const auto sixteenths = ParseTemperature(argument, error);
    if (!sixteenths) return Error(error);
    device.SetTemperature(*sixteenths);
    return kOk;
}

std::string Controller::SetRom(Sensor& device, const std::string& argument) {
    const auto rom = ParseRom(argument);
    if (!rom) return Error("rom needs 14 or 16 hex digits");
    // The device itself is excepted, so setting the ROM it already has succeeds.
    if (Taken(*rom, &device)) return Error("a device with this ROM is on the bus");
    device.SetRom(*rom);
    return kOk;
}

std::string Controller::SetType(Sensor& device, const std::string& argument) {
    const auto type = ParseSensorType(argument);
    if (!type) return Error("type is ds18b20, ds18s20, ds1820 or other");
    device.SetType(*type);
    // The new type brings its default ROM, counted up if another device has it. A ROM set earlier
    // is lost, so "rom" has to follow "type".
    device.SetRom(UnusedRom(DefaultRom(*type), &device));
    return kOk;
}

std::string Controller::Config(Sensor& device, const std::string& argument) {
    const auto bytes = ParseHexBytes(argument);
    if (!bytes || bytes->size() != 1) return Error("config needs one byte in hex");
    if (device.Type() != SensorType::Ds18b20) return Error("only a DS18B20 has a configuration");
    device.SetConfig(bytes->front());
    return kOk;
}

// A plain fault replaces the one in force, the bus's and the first device's alike.
std::string Controller::BusFault(const std::string& argument) {
    std::string error;
    const auto fault = ParseFault(argument, error);
    if (!fault) return Error(error);
    Sensor* first = m_bus.First();
    // A fault of one device needs a device to carry it; bus-wide faults and none are accepted on
    // an empty bus.
    if (first == nullptr && !IsBusWide(fault->kind) && fault->kind != FaultKind::None) {
        return Error("no device on the bus");
    }
    m_adapter.SetFault(*fault);
    // Of the devices only the first is addressed here; a fault put on a later one with "on" is
    // cleared with "on" too.
    if (first != nullptr) first->SetFault(*fault);
    return kOk;
}

std::string Controller::DeviceFault(Sensor& device, const std::string& argument) {
    std::string error;
    const auto fault = ParseFault(argument, error);
    if (!fault) return Error(error);
    // None isn't bus-wide, so it passes and clears this device's fault alone.
    if (IsBusWide(fault->kind)) return Error("that fault is the whole bus's: fault without on");
    device.SetFault(*fault);
    return kOk;
}

std::string Controller::Parasite(Sensor& device, const std::string& argument) {
    if (argument != "on" && argument != "off") return Error("parasite is on or off");
    if (device.Type() == SensorType::Other) return Error("this device is no temperature sensor");
    device.SetParasite(argument == "on");
    return kOk;
}

std::string Controller::Scratch(Sensor& device, const std::string& argument) {
    if (device.Type() == SensorType::Other) return Error("this device has no scratchpad");
    const auto bytes = ParseHexBytes(argument);
    Scratchpad pad{};
    // kCrc is the index of the CRC byte and so also the number of bytes before it: 8 bytes are 16
    // digits, the full 9 are 18.
    if (!bytes || (bytes->size() != kCrc && bytes->size() != pad.size())) {
        return Error("scratch needs 16 or 18 hex digits");
    }
    std::copy(bytes->begin(), bytes->end(), pad.begin());
    // Eight bytes get their CRC computed; with nine the given one stays, even if it doesn't match,
    // which lets a test plant a bad scratchpad.
    if (bytes->size() == kCrc) UpdateCrc(pad);
    device.SetRawScratchpad(pad);
    return kOk;
}

std::string Controller::Timing(const std::string& argument) {
    std::istringstream words(argument);
    std::string what;
    std::string state;
    std::string extra;
    words >> what >> state >> extra;
    if ((what != "line" && what != "sensor") || (state != "on" && state != "off") ||
        !extra.empty()) {
        return Error("timing is line on|off or sensor on|off");
    }
    if (what == "line") {
        m_converter.SetLineTiming(state == "on");
    } else {
        m_bus.SetTimed(state == "on");
    }
    return kOk;
}

std::string Controller::Latency(const std::string& argument) {
    long milliseconds = 0;
    if (!ParseInt(argument, milliseconds) || milliseconds < 0 || milliseconds > kMaxLatencyMs) {
        return Error("latency needs milliseconds from 0 to " + std::to_string(kMaxLatencyMs));
    }
    // Echoes already waiting in the converter keep their delivery times; the new latency counts
    // for those received from now on.
    m_converter.SetLatency(std::chrono::milliseconds(milliseconds));
    return kOk;
}

// The bus's counters, then the device's counters and registers when there is one.
std::string Controller::Stats(const Sensor* device) {
    m_bus.Advance(Clock::now());  // a conversion or copy may have ended since the last slot
    std::ostringstream answer;
    answer << "ok resets=" << m_adapter.Resets() << " slots=" << m_adapter.Slots();
    // Null when the bus is empty; the answer then holds the bus's counters alone.
    if (device != nullptr) {
        const SensorCounters& counters = device->Counters();
        const Scratchpad& pad = device->GetScratchpad();
        const Eeprom& eeprom = device->GetEeprom();
        answer << " romreads=" << counters.romReads << " searches=" << counters.searches
               << " convert=" << counters.converts << " reads=" << counters.reads
               << " writes=" << counters.writes << " copies=" << counters.copies
               << " failedcopies=" << counters.failedCopies << " brownouts=" << counters.brownOuts
               << " recalls=" << counters.recalls << " th=" << Hex2(pad[kTh])
               << " tl=" << Hex2(pad[kTl]) << " config=" << Hex2(pad[kConfig])
               << " eeth=" << Hex2(eeprom.th) << " eetl=" << Hex2(eeprom.tl)
               << " eeconfig=" << Hex2(eeprom.config)
               << " scratch=" << HexBytes(pad.data(), pad.size());
    }
    // Follows the device's fields when there are any, so its position varies and a reader should
    // look for the key.
    answer << " offspeedresets=" << m_adapter.OffSpeedResets();
    return answer.str();
}

Sensor* Controller::FindNamed(const std::string& name) {
    const auto rom = ParseRom(name);
    // A name that is empty or all blanks stands for no device, whatever ParseRom makes of it.
    if (!rom || name.find_first_not_of(" ") == std::string::npos) return nullptr;
    // The read order is tried first and wins if both orders match different devices; names as List
    // prints them have the serial reversed and match in the second lookup.
    if (Sensor* device = m_bus.Find(*rom)) return device;
    return m_bus.Find(ReverseSerial(*rom));
}

bool Controller::Taken(const Rom& rom, const Sensor* except) const {
    return std::ranges::any_of(m_bus.Devices(), [&](const auto& device) {
        // Compares addresses to skip the excepted device; with a null `except` every device
        // counts.
        return device.get() != except && device->GetRom() == rom;
    });
}

Rom Controller::UnusedRom(Rom rom, const Sensor* except) {
    // Serial bytes 1 to 4 count, least significant first: a DS1820's bytes 6:5 stay what
    // make it one.
    constexpr int kCountedBytes[] = {1, 2, 3, 4};
    while (Taken(rom, except)) {
        for (int at : kCountedBytes) {
            // A byte that wraps to 0 carries into the next one: FF 00 00 00 becomes 00 01 00 00.
            // Any other result ends the count.
            if (++rom[at] != 0) break;
        }
        // Must come before the next test, because Taken compares the whole ROM, CRC included.
        UpdateRomCrc(rom);
    }
    return rom;
}

}  // namespace qm52::owsim
