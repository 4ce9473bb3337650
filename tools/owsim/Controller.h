// SPDX-License-Identifier: GPL-3.0-or-later
// The control language on owsim's standard input: one command a line, one answer a line,
// "ok ..." or "error: ...". The device commands act on the first device, or with
// "on <device>" on the one named; the bus's commands act on the whole bus.
#pragma once

#include <optional>
#include <string>

#include "tools/owsim/Adapter.h"
#include "tools/owsim/Bus.h"
#include "tools/owsim/Converter.h"
#include "tools/owsim/Sensor.h"

namespace qm52::owsim {

class Controller {
  public:
    Controller(Bus& bus, Adapter& adapter, Converter& converter)
        : m_bus(bus), m_adapter(adapter), m_converter(converter) {}

    // Runs one command line and returns its answer (without the line end).
    std::string Execute(const std::string& line);
    bool QuitRequested() const { return m_quit; }

  private:
    // The bus's commands.
    std::string Add(const std::string& argument);
    std::string Remove(const std::string& argument);
    std::string On(const std::string& argument);
    std::string List() const;
    std::string BusFault(const std::string& argument);
    std::string Timing(const std::string& argument);
    std::string Latency(const std::string& argument);

    // One device's; nothing when `verb` is none of them.
    std::optional<std::string> DeviceCommand(Sensor& device, const std::string& verb,
                                             const std::string& argument);
    std::string Temp(Sensor& device, const std::string& argument);
    std::string SetRom(Sensor& device, const std::string& argument);
    std::string SetType(Sensor& device, const std::string& argument);
    std::string Config(Sensor& device, const std::string& argument);
    std::string DeviceFault(Sensor& device, const std::string& argument);
    std::string Scratch(Sensor& device, const std::string& argument);
    std::string Parasite(Sensor& device, const std::string& argument);
    std::string Stats(const Sensor* device);

    // The device a name in either byte order stands for; nullptr when none.
    Sensor* FindNamed(const std::string& name);
    // `rom`, or the first of its serial numbers counted up from it that no device but
    // `except` has.
    Rom UnusedRom(Rom rom, const Sensor* except = nullptr);
    bool Taken(const Rom& rom, const Sensor* except) const;

    Bus& m_bus;
    Adapter& m_adapter;
    Converter& m_converter;
    bool m_quit = false;
};

}  // namespace qm52::owsim
