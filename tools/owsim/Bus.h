// SPDX-License-Identifier: GPL-3.0-or-later
// The devices on the bus and the wired-AND that joins them: each slot's line level is low
// when the master or any device holds it low, and every device reads that level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/owsim/Clock.h"
#include "tools/owsim/Rom.h"
#include "tools/owsim/Sensor.h"

namespace qm52::owsim {

class Bus {
  public:
    // A new device at the end of the bus, in its power-up state, timed as the bus is.
    Sensor& Add(SensorType type, const Rom& rom);
    // False when no device has that ROM.
    bool Remove(const Rom& rom);
    Sensor* Find(const Rom& rom);
    // The device the plain control commands act on: the first one added; nullptr when empty.
    Sensor* First();
    const std::vector<std::unique_ptr<Sensor>>& Devices() const { return m_devices; }

    // Conversion and EEPROM write times for every device, now and for those added later.
    void SetTimed(bool on);

    // A reset pulse at `now`; true when any device answered with its presence pulse.
    bool Reset(Clock::time_point now);
    // One time slot at `now` with the master's bit; returns the line level all devices read.
    bool Slot(bool masterBit, Clock::time_point now);
    // Finishes what each device has running by `now`.
    void Advance(Clock::time_point now);
    // Each device's phase, comma-separated, for the log.
    std::string PhaseNames() const;

  private:
    std::vector<std::unique_ptr<Sensor>> m_devices;  // stable addresses across add and remove
    bool m_timed = false;
};

}  // namespace qm52::owsim
