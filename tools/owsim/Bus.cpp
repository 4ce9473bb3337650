// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Bus.h"

#include <algorithm>

namespace qm52::owsim {

// Keeps the simulated devices and joins them on one line: resets, slots and clock advances go to
// every device in the order added. The bus owns the devices on the heap, so references and
// pointers it hands out survive later additions, but not the removal of that device.
Sensor& Bus::Add(SensorType type, const Rom& rom) {
    auto device = std::make_unique<Sensor>();
    device->SetType(type);
    device->SetRom(rom);
    device->SetTimed(m_timed);
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

bool Bus::Remove(const Rom& rom) {
    const auto it =
        std::ranges::find_if(m_devices, [&rom](const auto& d) { return d->GetRom() == rom; });
    if (it == m_devices.end()) return false;
    m_devices.erase(it);
    return true;
}

Sensor* Bus::Find(const Rom& rom) {
    const auto it =
        std::ranges::find_if(m_devices, [&rom](const auto& d) { return d->GetRom() == rom; });
    return it == m_devices.end() ? nullptr : it->get();
}

Sensor* Bus::First() { return m_devices.empty() ? nullptr : m_devices.front().get(); }

// The setting is also kept for devices that Add creates later.
void Bus::SetTimed(bool on) {
    m_timed = on;
    for (const auto& device : m_devices) device->SetTimed(on);
}

bool Bus::Reset(Clock::time_point now) {
    for (const auto& device : m_devices) device->Reset(now);
    return !m_devices.empty();
}

bool Bus::Slot(bool masterBit, Clock::time_point now) {
    bool line = masterBit;
    // The line is a wired AND: one device driving 0 pulls it low. Drive stands left of && so that
    // it runs for every device even when the line is already low.
    for (const auto& device : m_devices) line = device->Drive(masterBit, now) && line;
    // Sampling waits for a second pass, so each device sees the settled level: if the master sends
    // 1 and the last device drives 0, all sample 0.
    for (const auto& device : m_devices) device->Sample(line, now);
    return line;
}

void Bus::Advance(Clock::time_point now) {
    for (const auto& device : m_devices) device->Advance(now);
}

std::string Bus::PhaseNames() const {
    std::string names;
    for (const auto& device : m_devices) names += (names.empty() ? "" : ",") + device->PhaseName();
    return names.empty() ? "none" : names;
}

}  // namespace qm52::owsim
