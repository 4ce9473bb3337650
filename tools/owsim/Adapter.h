// SPDX-License-Identifier: GPL-3.0-or-later
// The echoing UART adapter in front of the bus: tells resets from time slots by the byte the
// master sends, answers each with the echo the bus would give, and injects the bus-wide faults.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "tools/owsim/Bus.h"
#include "tools/owsim/Fault.h"

namespace qm52::owsim {

class Adapter {
  public:
    Adapter(Bus& bus, unsigned seed);

    // Replaces the bus-wide fault in force; a device's fault kind clears it.
    void SetFault(const Fault& fault);
    // One line per exchange goes to `log`; nullptr logs nothing.
    void SetLog(std::ostream* log) { m_log = log; }

    // The master sent `sent`, on the bus at `now`, at `baud` when the line's rate is known
    // (line timing); returns the echo, or nothing when the echo is lost.
    std::optional<std::uint8_t> Exchange(std::uint8_t sent, Clock::time_point now,
                                         std::optional<long> baud = std::nullopt);
    // The baud rate a master uses for `sent`: 9600 for a reset, 115200 for a slot.
    static long BaudOf(std::uint8_t sent);

    long Resets() const { return m_resets; }
    long Slots() const { return m_slots; }
    // Reset bytes that came at another rate than 9600 baud (only seen under line timing).
    long OffSpeedResets() const { return m_offSpeedResets; }

  private:
    std::optional<std::uint8_t> ResetPulse(Clock::time_point now);
    std::optional<std::uint8_t> TooShortReset(long baud);
    std::optional<std::uint8_t> TimeSlot(std::uint8_t sent, Clock::time_point now, bool& line);
    void Log(const char* kind, std::uint8_t sent, std::optional<std::uint8_t> echo,
             const std::string& detail);

    Bus& m_bus;
    Fault m_fault;
    std::mt19937 m_random;
    std::ostream* m_log = nullptr;
    long m_resets = 0;
    long m_slots = 0;
    long m_offSpeedResets = 0;
    int m_slotOfByte = 0;  // slots of the current byte so far, for the lost-echo fault
};

}  // namespace qm52::owsim
