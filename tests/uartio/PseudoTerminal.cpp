// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/uartio/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace qm52::test {

// Opens the master side of a pseudo-terminal and moves bytes through it, so that a test can act as
// the far end of a serial line. The master is non-blocking: Send and Receive try the transfer
// first and wait in poll only when nothing moved. CloseMaster resets the descriptor to -1, which
// lets the destructor run after an explicit hang-up without closing twice.
PseudoTerminal::PseudoTerminal() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    m_slavePath = ptsname(m_master);
}

PseudoTerminal::~PseudoTerminal() { CloseMaster(); }

std::string PseudoTerminal::DeviceName() const {
    const std::string dev = "/dev/";
    return m_slavePath.substr(dev.size());
}

void PseudoTerminal::Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        pollfd entry{m_master, POLLOUT, 0};
        // The five seconds apply to each wait, not to the whole call.
        if (poll(&entry, 1, 5000) <= 0)
            throw std::runtime_error("pseudo-terminal does not take data");
    }
}

std::vector<std::uint8_t> PseudoTerminal::Receive(std::size_t count,
                                                  std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        std::uint8_t chunk[4096];
        // Asks for no more than is still missing, so surplus bytes stay queued for the next call.
        const ssize_t n = read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked only after a read that gave nothing; on time-out the caller gets the bytes
        // collected so far.
        if (left.count() <= 0) break;
        pollfd entry{m_master, POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count()));
    }
    return bytes;
}

void PseudoTerminal::CloseMaster() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
}

}  // namespace qm52::test
