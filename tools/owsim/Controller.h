// SPDX-License-Identifier: GPL-3.0-or-later
// The control language on owsim's standard input: one command a line, one answer a line,
// "ok ..." or "error: ...".
#pragma once

#include <string>

#include "tools/owsim/Adapter.h"
#include "tools/owsim/Converter.h"
#include "tools/owsim/Sensor.h"

namespace qm52::owsim {

class Controller {
  public:
    Controller(Sensor& sensor, Adapter& adapter, Converter& converter)
        : m_sensor(sensor), m_adapter(adapter), m_converter(converter) {}

    // Runs one command line and returns its answer (without the line end).
    std::string Execute(const std::string& line);
    bool QuitRequested() const { return m_quit; }

  private:
    std::string Temp(const std::string& argument);
    std::string SetRom(const std::string& argument);
    std::string SetType(const std::string& argument);
    std::string Config(const std::string& argument);
    std::string SetFault(const std::string& argument);
    std::string Scratch(const std::string& argument);
    std::string Timing(const std::string& argument);
    std::string Latency(const std::string& argument);
    std::string Stats();

    Sensor& m_sensor;
    Adapter& m_adapter;
    Converter& m_converter;
    bool m_quit = false;
};

}  // namespace qm52::owsim
