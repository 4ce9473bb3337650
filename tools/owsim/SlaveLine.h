// SPDX-License-Identifier: GPL-3.0-or-later
// The baud rate the program under test set on the slave end of the pseudo-terminal, which
// the master end does not see, read through a descriptor of the slave that owsim holds
// only while the bus is busy.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qm52::owsim {

class SlaveLine {
  public:
    explicit SlaveLine(std::string path) : m_path(std::move(path)) {}
    ~SlaveLine() { Release(); }
    SlaveLine(const SlaveLine&) = delete;
    SlaveLine& operator=(const SlaveLine&) = delete;

    // The slave's output rate in baud now, opening the slave if it is not held; nothing when
    // it cannot be opened (a line another user's program holds exclusively) or its rate is
    // not a standard one.
    std::optional<long> Baud();
    bool Held() const { return m_fd >= 0; }
    // Lets the slave go. While owsim holds it, the master cannot see the hang-up that tells
    // it the program under test closed the port.
    void Release();

  private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace qm52::owsim
