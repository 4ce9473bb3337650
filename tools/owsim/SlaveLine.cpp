// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/SlaveLine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace qm52::owsim {

namespace {

// Reads a terminal's output speed by its path and translates the termios code into baud through a
// table. The descriptor opened by the first query stays in m_fd for later ones until Release
// closes it.
struct Rate {
    speed_t code;
    long baud;
};

constexpr Rate kRates[] = {
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
    {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
    {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
    {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
    {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
    {B1500000, 1500000}, {B2000000, 2000000}, {B3000000, 3000000}, {B4000000, 4000000},
};

}  // namespace

std::optional<long> SlaveLine::Baud() {
    // O_NOCTTY keeps the line from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting for a carrier. A failed open leaves m_fd negative, so the next call tries
    // again.
    if (m_fd < 0) m_fd = open(m_path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (m_fd < 0 || tcgetattr(m_fd, &settings) != 0) return std::nullopt;
    const speed_t code = cfgetospeed(&settings);
    for (const Rate& rate : kRates) {
        if (rate.code == code) return rate.baud;
    }
    return std::nullopt;
}

void SlaveLine::Release() {
    if (m_fd >= 0) close(m_fd);
    // Without this, a second Release, such as the destructor's, would close a number that may
    // belong to another file by then.
    m_fd = -1;
}

}  // namespace qm52::owsim
