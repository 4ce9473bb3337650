// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/tools/PtyBusMaster.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace qm52::test {

namespace {
// Plays the bus master over a terminal line, where each byte sent stands for one bus slot or a
// reset and its echo carries the answer. Exchange works in lockstep, one byte out and one back;
// Presence, WriteByte and ReadByte build on it, and the scratchpad commands on those. Send and
// Collect, joined in Burst, instead push many slots at once and note when the echoes arrive. Both
// ways read the same input queue, so the echoes of a Send must be collected before the next
// Exchange, which would otherwise take an old echo for its own.
constexpr std::uint8_t kResetByte = 0xF0;
constexpr std::uint8_t kWrite1 = 0xFF;
constexpr std::uint8_t kWrite0 = 0x00;
constexpr std::uint8_t kSkipRom = 0xCC;
constexpr std::uint8_t kConvertT = 0x44;
constexpr std::uint8_t kReadScratchpad = 0xBE;
}  // namespace

PtyBusMaster::PtyBusMaster(const std::string& path) {
    // O_NOCTTY keeps the line from becoming the process's controlling terminal.
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (m_fd < 0 || tcgetattr(m_fd, &settings) != 0) {
        // A constructor that throws gets no destructor call, so the descriptor has to be closed
        // here.
        if (m_fd >= 0) close(m_fd);
        throw std::runtime_error("cannot open " + path);
    }
    // Raw mode stops the terminal layer from echoing, translating or holding back bytes until a
    // line end.
    cfmakeraw(&settings);
    tcsetattr(m_fd, TCSANOW, &settings);
}

PtyBusMaster::~PtyBusMaster() { close(m_fd); }

std::vector<std::uint8_t> WriteSlots(std::uint8_t value) {
    std::vector<std::uint8_t> slots;
    // 0x44 has bits 2 and 6 set, so its third and seventh slots are 0xFF and the other six 0x00.
    for (int bit = 0; bit < 8; ++bit) slots.push_back(((value >> bit) & 1) ? kWrite1 : kWrite0);
    return slots;
}

std::vector<std::uint8_t> ReadSlots(int count) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(count), kWrite1);
}

std::vector<std::uint8_t> BitsToBytes(const std::vector<std::uint8_t>& echoes) {
    // Rounds up: nine echoes give two bytes, and the seven bits without an echo stay 0.
    std::vector<std::uint8_t> bytes((echoes.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        if (echoes[i] & 1) bytes[i / 8] |= static_cast<std::uint8_t>(1U << (i % 8));
    }
    return bytes;
}

std::vector<Arrival> PtyBusMaster::Burst(const std::vector<std::uint8_t>& sent,
                                         std::chrono::milliseconds timeout) {
    Send(sent);
    return Collect(sent.size(), timeout);
}

void PtyBusMaster::Send(const std::vector<std::uint8_t>& sent) {
    // A short write counts as a failure too; the rest is not sent again.
    if (write(m_fd, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) {
        throw std::runtime_error("write to owsim failed");
    }
}

std::vector<Arrival> PtyBusMaster::Collect(std::size_t count, std::chrono::milliseconds timeout) {
    // One deadline covers the whole collection, so echoes that trickle in cannot extend it.
    const auto deadline = Clock::now() + timeout;
    std::vector<Arrival> arrivals;
    std::size_t received = 0;
    while (received < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Also keeps a negative time from poll(), which would take it as waiting without limit.
        if (left.count() <= 0) break;
        pollfd fd{m_fd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        std::uint8_t buffer[256];
        // Reads no more than is still missing, so that later echoes stay queued for the next call.
        const ssize_t got = read(m_fd, buffer, std::min(sizeof buffer, count - received));
        if (got <= 0) continue;
        arrivals.push_back({Clock::now(), {buffer, buffer + got}});
        received += static_cast<std::size_t>(got);
    }
    return arrivals;
}

void PtyBusMaster::SetBaud(speed_t rate) {
    termios settings{};
    if (tcgetattr(m_fd, &settings) != 0 || cfsetspeed(&settings, rate) != 0 ||
        tcsetattr(m_fd, TCSANOW, &settings) != 0) {
        throw std::runtime_error("cannot set the baud rate");
    }
}

std::optional<std::uint8_t> PtyBusMaster::Exchange(std::uint8_t sent,
                                                   std::chrono::milliseconds timeout) {
    if (write(m_fd, &sent, 1) != 1) throw std::runtime_error("write to owsim failed");
    pollfd fd{m_fd, POLLIN, 0};
    int ready;
    // A signal restarts the wait with the full timeout.
    do {
        ready = poll(&fd, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return std::nullopt;
    std::uint8_t echo = 0;
    if (read(m_fd, &echo, 1) != 1) return std::nullopt;
    return echo;
}

bool PtyBusMaster::Presence() {
    const auto echo = Exchange(kResetByte);
    // A present device pulls the line low and so changes the echo; silence counts as absence.
    return echo && *echo != kResetByte;
}

void PtyBusMaster::WriteByte(std::uint8_t value) {
    for (std::uint8_t slot : WriteSlots(value)) {
        if (!Exchange(slot)) throw std::runtime_error("owsim did not echo a write slot");
    }
}

std::uint8_t PtyBusMaster::ReadByte() {
    std::uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const auto echo = Exchange(kWrite1);
        if (!echo) throw std::runtime_error("owsim did not echo a read slot");
        if (*echo & 1) value |= static_cast<std::uint8_t>(1U << bit);
    }
    return value;
}

std::vector<std::uint8_t> PtyBusMaster::ReadBytes(int count) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(ReadByte());
    return bytes;
}

void PtyBusMaster::SkipRomCommand(std::uint8_t command) {
    if (!Presence()) throw std::runtime_error("no presence from owsim");
    WriteByte(kSkipRom);
    WriteByte(command);
}

std::array<std::uint8_t, 9> PtyBusMaster::ReadScratchpad() {
    SkipRomCommand(kReadScratchpad);
    std::array<std::uint8_t, 9> pad{};
    for (auto& byte : pad) byte = ReadByte();
    return pad;
}

std::array<std::uint8_t, 9> PtyBusMaster::ConvertAndReadScratchpad() {
    SkipRomCommand(kConvertT);
    return ReadScratchpad();
}

std::uint8_t Crc8(const std::uint8_t* data, std::size_t count) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            // 0x8C is the CRC polynomial with its bits reversed, to suit the right shift. The
            // single byte 0x01 gives 0x5E, and no data gives 0.
            if (mix) crc ^= 0x8C;
            byte >>= 1;
        }
    }
    return crc;
}

}  // namespace qm52::test
