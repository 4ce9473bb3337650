// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware between the host and the bus: the adapter's UART, which needs ten bit times
// per byte at the line's baud rate, and a USB serial converter's latency timer, which holds
// received bytes back until it runs out. Decides when each echo reaches the host.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "tools/owsim/Clock.h"

namespace qm52::owsim {

// Where a byte the host sent is on the bus: from its start bit to the end of its stop bit.
struct LineTime {
    Clock::time_point start;
    Clock::time_point end;
};

class Converter {
  public:
    // Off: a byte takes no time on the line.
    void SetLineTiming(bool on) { m_lineTiming = on; }
    bool LineTiming() const { return m_lineTiming; }
    // 0: every echo goes to the host as soon as it is complete.
    void SetLatency(std::chrono::milliseconds latency) { m_latency = latency; }

    // A byte the host sent reached the converter at `arrival`; it goes out behind the bytes
    // still on the line, at `baud`.
    LineTime Transmit(Clock::time_point arrival, long baud);
    // An echo complete on the line at `end` goes into the converter's receive buffer.
    void Receive(std::uint8_t echo, Clock::time_point end);

    // When the next echo reaches the host; nothing when none is under way.
    std::optional<Clock::time_point> NextDelivery() const;
    // The echoes that have reached the host by `now`, in order.
    std::vector<std::uint8_t> TakeDelivered(Clock::time_point now);
    // The host closed the port: what is on the line or in the buffer goes nowhere.
    void Drop();

  private:
    struct Pending {
        Clock::time_point delivery;
        std::uint8_t echo;
    };

    bool m_lineTiming = false;
    std::chrono::milliseconds m_latency{0};
    Clock::time_point m_lineFree{};               // the end of the last byte on the line
    std::optional<Clock::time_point> m_timerEnd;  // the latency timer's last run-out
    std::deque<Pending> m_pending;                // in delivery order
};

}  // namespace qm52::owsim
