// SPDX-License-Identifier: GPL-3.0-or-later
// A bare bus master for owsim's own tests: trades single bytes with owsim through the slave
// end of its pseudo-terminal, with none of the program's bus code in between.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm52::test {

using Clock = std::chrono::steady_clock;

// Echoes that one read() returned, and when.
struct Arrival {
    Clock::time_point time;
    std::vector<std::uint8_t> echoes;
};

// The slot bytes that write `value`, least significant bit first: 0xFF for a 1, 0x00 for a 0.
std::vector<std::uint8_t> WriteSlots(std::uint8_t value);
// `count` read slots (0xFF each).
std::vector<std::uint8_t> ReadSlots(int count);
// The bytes that read slots' echoes carry in bit 0, least significant bit first.
std::vector<std::uint8_t> BitsToBytes(const std::vector<std::uint8_t>& echoes);

class PtyBusMaster {
  public:
    explicit PtyBusMaster(const std::string& path);
    ~PtyBusMaster();
    PtyBusMaster(const PtyBusMaster&) = delete;
    PtyBusMaster& operator=(const PtyBusMaster&) = delete;

    // Sends one byte and waits up to `timeout` for its echo.
    std::optional<std::uint8_t> Exchange(std::uint8_t sent,
                                         std::chrono::milliseconds timeout = kEchoTimeout);
    // Sends `sent` in one write and collects its echoes.
    std::vector<Arrival> Burst(const std::vector<std::uint8_t>& sent,
                               std::chrono::milliseconds timeout = kEchoTimeout);
    void Send(const std::vector<std::uint8_t>& sent);
    // Collects echoes as they come, until `count` are there or `timeout` has passed.
    std::vector<Arrival> Collect(std::size_t count,
                                 std::chrono::milliseconds timeout = kEchoTimeout);
    // The line's baud rate, as a master sets it around a reset (B9600, B115200, ...).
    void SetBaud(speed_t rate);
    // The reset byte 0xF0; its echo tells presence.
    std::optional<std::uint8_t> Reset() { return Exchange(0xF0); }
    bool Presence();
    // Eight slots, least significant bit first: 0xFF for a 1, 0x00 for a 0.
    void WriteByte(std::uint8_t value);
    // Eight read slots (0xFF each); a bit is bit 0 of its echo.
    std::uint8_t ReadByte();
    std::vector<std::uint8_t> ReadBytes(int count);

    // Reset, Skip ROM and a function command.
    void SkipRomCommand(std::uint8_t command);
    // Reset, Skip ROM, Convert T; reset, Skip ROM, Read Scratchpad: nine bytes.
    std::array<std::uint8_t, 9> ConvertAndReadScratchpad();
    std::array<std::uint8_t, 9> ReadScratchpad();

    static constexpr std::chrono::milliseconds kEchoTimeout{5000};

  private:
    int m_fd = -1;
};

// The 1-Wire CRC-8 written out here once more, so that owsim's CRC is checked by a second
// hand.
std::uint8_t Crc8(const std::uint8_t* data, std::size_t count);

}  // namespace qm52::test
