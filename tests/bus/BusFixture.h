// SPDX-License-Identifier: GPL-3.0-or-later
// What the bus tests share: owsim with the bus opened on it by name, its counters, the
// termios the port really carries, and a PortUi that records what it was told.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/PortUi.h"
#include "measure/SensorPort.h"
#include "tests/support/OwSimProcess.h"

namespace qm52::test {

// The termios of the port this process has open on devicePath, found through /proc/self/fd,
// so a test sees the line as the driver has it rather than what the code meant to set.
termios LineSettingsOf(const std::string& devicePath);

class RecordingPortUi final : public bus::PortUi {
  public:
    void ShowPortError(const std::string& message) override { messages.push_back(message); }

    std::vector<std::string> messages;
};

// Starts owsim with `args` and opens the bus on its pseudo-terminal; closes both at the end.
class BusOnOwSim : public testing::Test {
  protected:
    void StartSim(std::vector<std::string> args = {});
    void TearDown() override;
    // Ends owsim while the port stays open: the other end of the line is gone.
    void StopSim() { m_sim.reset(); }

    OwSimProcess& Sim() { return *m_sim; }
    long Counter(const std::string& name);

    measure::SensorPort m_port;  // the bus is open on owsim through it

  private:
    std::unique_ptr<OwSimProcess> m_sim;
};

}  // namespace qm52::test
