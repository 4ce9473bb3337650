// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/BusReader.h"

#include <algorithm>
#include <utility>

#include "bus/SensorCommands.h"
#include "bus/SensorSearch.h"
#include "platform/Tick.h"

namespace qm52::measure {

using bus::ReadFailure;

BusReader::BusReader(const std::vector<bus::RomCode>& known) {
    for (const bus::RomCode& rom : known) m_devices.push_back(MakeDevice(rom));
}

BusReader::Device BusReader::MakeDevice(const bus::RomCode& rom) {
    Device device;
    device.Rom = rom;
    device.SensorType = bus::IdentifySensor(rom).SensorType;
    if (device.SensorType != SensorNone) device.Reader.emplace(rom);
    return device;
}

ReadFailure BusReader::Search() {
    std::vector<bus::RomCode> found;
    const ReadFailure failure = bus::SearchRoms(found);
    std::vector<Device> devices;
    if (!m_searched) {
        // The search's order first; known devices it missed keep their place after them.
        for (const bus::RomCode& rom : found) {
            const auto known = std::ranges::find(m_devices, rom, &Device::Rom);
            devices.push_back(known != m_devices.end() ? std::move(*known) : MakeDevice(rom));
            if (devices.back().SensorType != SensorNone)
                bus::ReadPowerSupply(rom, devices.back().Parasite);
        }
        for (Device& device : m_devices)
            if (std::ranges::find(found, device.Rom) == found.end())
                devices.push_back(std::move(device));
        m_devices = std::move(devices);
    } else {
        for (const bus::RomCode& rom : found) {
            if (std::ranges::find(m_devices, rom, &Device::Rom) != m_devices.end()) continue;
            m_devices.push_back(MakeDevice(rom));
            if (m_devices.back().SensorType != SensorNone)
                bus::ReadPowerSupply(rom, m_devices.back().Parasite);
        }
    }
    m_searched = m_searched || failure == ReadFailure::None;
    return failure;
}

// Powered sensors all at once: Skip ROM when no parasite sensor would hear it, else each by
// Match ROM (the commands follow each other; the conversions overlap). The first parasite
// sensor last, so that the line stays idle through its conversion.
ReadFailure BusReader::StartConversions() {
    const auto parasite =
        std::ranges::find_if(m_devices, [](const Device& d) { return d.Reader && d.Parasite; });
    if (parasite == m_devices.end()) return bus::ConvertAll();
    for (const Device& device : m_devices) {
        if (!device.Reader || device.Parasite) continue;
        if (const ReadFailure failure = ConvertOne(device.Rom); failure != ReadFailure::None)
            return failure;
    }
    return ConvertOne(parasite->Rom);
}

std::vector<SensorResult> BusReader::ReadAll(std::uint32_t conversionWaitMs) {
    std::vector<SensorResult> results;
    results.reserve(m_devices.size());
    for (const Device& device : m_devices)
        results.push_back({device.Rom, device.SensorType, device.Parasite, {}});

    const ReadFailure started = StartConversions();
    if (started == ReadFailure::None && conversionWaitMs != 0) platform::SleepMs(conversionWaitMs);
    bool firstParasite = true;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        Device& device = m_devices[i];
        if (!device.Reader) continue;
        // Parasite sensors after the first convert alone, each with its own wait.
        const bool alone = device.Parasite && !std::exchange(firstParasite, false);
        if (alone)
            results[i].Result = device.Reader->Read(conversionWaitMs);
        else if (started != ReadFailure::None)
            results[i].Result = device.Reader->Failed(started);
        else
            results[i].Result = device.Reader->ReadConverted();
    }
    return results;
}

void BusReader::LineReopened() {
    for (Device& device : m_devices)
        if (device.Reader) device.Reader->LineReopened();
}

}  // namespace qm52::measure
