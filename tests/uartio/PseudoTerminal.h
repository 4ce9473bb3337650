// SPDX-License-Identifier: GPL-3.0-or-later
// A pseudo-terminal pair for the port tests: the library opens the slave side as its port and
// the test plays the far end of the line on the master side.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qm52::test {

class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    // The slave's name below /dev, as the kernel's console list would give it ("pts/3").
    std::string DeviceName() const;

    // Writes all bytes into the line, towards the port.
    void Send(const std::vector<std::uint8_t>& bytes);
    // What the port sent, until count bytes have come or the time is up.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout);
    // Hangs up the far end.
    void CloseMaster();

  private:
    int m_master = -1;
    std::string m_slavePath;
};

}  // namespace qm52::test
