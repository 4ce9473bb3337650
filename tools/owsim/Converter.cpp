// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Converter.h"

#include <algorithm>

namespace qm52::owsim {

namespace {

constexpr long long kBitsPerByte = 10;  // start bit, eight data bits, stop bit
constexpr long long kNanosecondsPerSecond = 1000000000;

// Rounded up, so that no echo comes before the byte has really ended.
Clock::duration ByteTime(long baud) {
    const long long rate = std::max(baud, 1L);
    return std::chrono::nanoseconds((kBitsPerByte * kNanosecondsPerSecond + rate - 1) / rate);
}

}  // namespace

LineTime Converter::Transmit(Clock::time_point arrival, long baud) {
    if (!m_lineTiming) return {arrival, arrival};
    const Clock::time_point start = std::max(arrival, m_lineFree);
    m_lineFree = start + ByteTime(baud);
    return {start, m_lineFree};
}

void Converter::Receive(std::uint8_t echo, Clock::time_point end) {
    Clock::time_point delivery = end;
    if (m_latency.count() > 0) {
        // The first echo into an empty buffer starts the timer; whatever arrives before it
        // runs out goes to the host with it.
        if (!m_timerEnd || end > *m_timerEnd) m_timerEnd = end + m_latency;
        delivery = *m_timerEnd;
    }
    // Echoes complete in line order and timers run out in order, so the queue stays sorted;
    // a latency shortened meanwhile must not overtake the echoes already waiting.
    if (!m_pending.empty()) delivery = std::max(delivery, m_pending.back().delivery);
    m_pending.push_back({delivery, echo});
}

std::optional<Clock::time_point> Converter::NextDelivery() const {
    if (m_pending.empty()) return std::nullopt;
    return m_pending.front().delivery;
}

std::vector<std::uint8_t> Converter::TakeDelivered(Clock::time_point now) {
    std::vector<std::uint8_t> echoes;
    while (!m_pending.empty() && m_pending.front().delivery <= now) {
        echoes.push_back(m_pending.front().echo);
        m_pending.pop_front();
    }
    return echoes;
}

void Converter::Drop() {
    m_pending.clear();
    m_timerEnd.reset();
    m_lineFree = {};
}

}  // namespace qm52::owsim
