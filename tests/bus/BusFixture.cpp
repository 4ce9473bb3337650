// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/bus/BusFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "bus/OneWire.h"
#include "uartio/uartio.h"

namespace qm52::test {

// Runs a bus test's owsim process and serial port and reports on both. StartSim creates the
// process first, since the port opens on the path it supplies; TearDown closes the port before
// ending it.
termios LineSettingsOf(const std::string& devicePath) {
    struct stat device {};
    if (stat(devicePath.c_str(), &device) != 0) throw std::runtime_error("no " + devicePath);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        struct stat open {};
        // Comparing device numbers finds the port whatever path it was opened by; descriptors that
        // aren't character devices, such as the directory being iterated, drop out here.
        if (fstat(fd, &open) != 0 || !S_ISCHR(open.st_mode) || open.st_rdev != device.st_rdev)
            continue;
        termios settings{};
        if (tcgetattr(fd, &settings) == 0) return settings;
    }
    throw std::runtime_error(devicePath + " is not open in this process");
}

void BusOnOwSim::StartSim(std::vector<std::string> args) {
    m_sim = std::make_unique<OwSimProcess>(std::move(args));
    ASSERT_TRUE(m_port.OpenNamed(m_sim->SlavePath()));
}

// Tests that loop over simulators call this themselves and gtest calls it again afterwards, so it
// also runs with m_sim already null.
void BusOnOwSim::TearDown() {
    PurgeCOM();
    CloseCOM();
    m_sim.reset();
}

long BusOnOwSim::Counter(const std::string& name) {
    // m_sim is null before StartSim and after StopSim or TearDown.
    if (!m_sim) throw std::runtime_error("owsim is not running");
    const auto stats = m_sim->Stats();
    const auto it = stats.find(name);
    if (it == stats.end()) throw std::runtime_error("owsim has no counter " + name);
    return std::stol(it->second);
}

}  // namespace qm52::test
