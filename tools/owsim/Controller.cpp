// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/owsim/Hex.h"

namespace qm52::owsim {

namespace {

constexpr int kSixteenthsPerDegree = 16;
constexpr int kMaxLostEchoSlot = 8;
constexpr int kPerMille = 1000;
constexpr long kMaxLatencyMs = 255;  // the longest latency timer USB converters offer

const std::string kOk = "ok";

std::string Error(const std::string& text) { return "error: " + text; }

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A whole decimal number and nothing else.
bool ParseInt(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

std::string Hex2(std::uint8_t byte) { return HexBytes(&byte, 1); }

}  // namespace

std::string Controller::Execute(const std::string& line) {
    const std::string trimmed = Trim(line);
    const auto blank = trimmed.find(' ');
    const std::string verb = trimmed.substr(0, blank);
    const std::string argument = blank == std::string::npos ? "" : Trim(trimmed.substr(blank));
    if (verb == "temp") return Temp(argument);
    if (verb == "rom") return SetRom(argument);
    if (verb == "type") return SetType(argument);
    if (verb == "config") return Config(argument);
    if (verb == "fault") return SetFault(argument);
    if (verb == "scratch") return Scratch(argument);
    if (verb == "timing") return Timing(argument);
    if (verb == "latency") return Latency(argument);
    if (verb == "stats" && argument.empty()) return Stats();
    if (verb == "quit" && argument.empty()) {
        m_quit = true;
        return kOk;
    }
    return Error("unknown command: " + trimmed);
}

std::string Controller::Temp(const std::string& argument) {
    char* end = nullptr;
    const double celsius = std::strtod(argument.c_str(), &end);
    if (argument.empty() || *end != '\0' || !std::isfinite(celsius)) {
        return Error("temp needs a temperature in °C");
    }
    const long sixteenths = std::lround(celsius * kSixteenthsPerDegree);
    if (sixteenths < kMinSixteenths || sixteenths > kMaxSixteenths) {
        return Error("temperature outside -55 to 125 °C");
    }
    m_sensor.SetTemperature(static_cast<int>(sixteenths));
    return kOk;
}

std::string Controller::SetRom(const std::string& argument) {
    const auto rom = ParseRom(argument);
    if (!rom) return Error("rom needs 14 or 16 hex digits");
    m_sensor.SetRom(*rom);
    return kOk;
}

std::string Controller::SetType(const std::string& argument) {
    const auto type = ParseSensorType(argument);
    if (!type) return Error("type is ds18b20, ds18s20 or ds1820");
    m_sensor.SetType(*type);
    m_sensor.SetRom(DefaultRom(*type));
    return kOk;
}

std::string Controller::Config(const std::string& argument) {
    const auto bytes = ParseHexBytes(argument);
    if (!bytes || bytes->size() != 1) return Error("config needs one byte in hex");
    if (m_sensor.Type() != SensorType::Ds18b20) return Error("only a DS18B20 has a configuration");
    m_sensor.SetConfig(bytes->front());
    return kOk;
}

std::string Controller::SetFault(const std::string& argument) {
    std::istringstream words(argument);
    std::string name;
    std::string valueText;
    std::string extra;
    words >> name >> valueText >> extra;
    if (!extra.empty()) return Error("fault takes at most one number");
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
        {"brownout", FaultKind::BrownOut, 1, 1000000},
        {"lostecho", FaultKind::LostEcho, 1, kMaxLostEchoSlot},
        {"noise", FaultKind::Noise, 0, kPerMille},
    };
    for (const auto& fault : kFaults) {
        if (name != fault.name) continue;
        const bool takesNumber = fault.maxValue > 0;
        long value = 0;
        if (takesNumber != !valueText.empty() ||
            (takesNumber &&
             (!ParseInt(valueText, value) || value < fault.minValue || value > fault.maxValue))) {
            if (!takesNumber) return Error(name + " takes no number");
            return Error(name + " needs a number from " + std::to_string(fault.minValue) + " to " +
                         std::to_string(fault.maxValue));
        }
        m_adapter.SetFault({fault.kind, static_cast<int>(value)});
        return kOk;
    }
    return Error(
        "fault is none, noecho, empty, heldlow, crc N, lostecho K, noise PERMILLE, "
        "badfamily or brownout N");
}

std::string Controller::Scratch(const std::string& argument) {
    const auto bytes = ParseHexBytes(argument);
    Scratchpad pad{};
    if (!bytes || (bytes->size() != kCrc && bytes->size() != pad.size())) {
        return Error("scratch needs 16 or 18 hex digits");
    }
    std::copy(bytes->begin(), bytes->end(), pad.begin());
    if (bytes->size() == kCrc) UpdateCrc(pad);
    m_sensor.SetRawScratchpad(pad);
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
        m_sensor.SetTimed(state == "on");
    }
    return kOk;
}

std::string Controller::Latency(const std::string& argument) {
    long milliseconds = 0;
    if (!ParseInt(argument, milliseconds) || milliseconds < 0 || milliseconds > kMaxLatencyMs) {
        return Error("latency needs milliseconds from 0 to " + std::to_string(kMaxLatencyMs));
    }
    m_converter.SetLatency(std::chrono::milliseconds(milliseconds));
    return kOk;
}

std::string Controller::Stats() {
    m_sensor.Advance(Clock::now());  // a conversion or copy may have ended since the last slot
    const SensorCounters& counters = m_sensor.Counters();
    const Scratchpad& pad = m_sensor.GetScratchpad();
    const Eeprom& eeprom = m_sensor.GetEeprom();
    std::ostringstream answer;
    answer << "ok resets=" << m_adapter.Resets() << " slots=" << m_adapter.Slots()
           << " romreads=" << counters.romReads << " searches=" << counters.searches
           << " convert=" << counters.converts << " reads=" << counters.reads
           << " writes=" << counters.writes << " copies=" << counters.copies
           << " failedcopies=" << counters.failedCopies << " brownouts=" << counters.brownOuts
           << " recalls=" << counters.recalls << " th=" << Hex2(pad[kTh])
           << " tl=" << Hex2(pad[kTl]) << " config=" << Hex2(pad[kConfig])
           << " eeth=" << Hex2(eeprom.th) << " eetl=" << Hex2(eeprom.tl)
           << " eeconfig=" << Hex2(eeprom.config)
           << " scratch=" << HexBytes(pad.data(), pad.size())
           << " offspeedresets=" << m_adapter.OffSpeedResets();
    return answer.str();
}

}  // namespace qm52::owsim
