// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Adapter.h"

#include <cstdio>

namespace qm52::owsim {

namespace {

constexpr std::uint8_t kResetByte = 0xF0;  // a reset pulse: 0xF0 at 9600 baud
// The presence pulse pulls the high half of the reset byte low.
constexpr std::uint8_t kPresenceEcho = 0xE0;
constexpr std::uint8_t kHeldLowEcho = 0x00;
constexpr std::uint8_t kSlotBit = 0x01;  // the master judges a slot by bit 0 of the echo
constexpr int kSlotsPerByte = 8;
constexpr int kPerMille = 1000;
constexpr long kResetBaud = 9600;
constexpr long kSlotBaud = 115200;
// The reset byte holds the line low for its start bit and four 0 bits; a device takes that
// for a reset only when it lasts at least 480 us, at 9600 baud or slower.
constexpr long kResetLowBits = 5;
constexpr long kResetLowMinUs = 480;
constexpr long kUsPerSecond = 1'000'000;

bool LongEnoughForReset(long baud) { return kResetLowBits * kUsPerSecond >= kResetLowMinUs * baud; }

std::string Hex(std::uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

}  // namespace

Adapter::Adapter(Bus& bus, unsigned seed) : m_bus(bus), m_random(seed) {}

void Adapter::SetFault(const Fault& fault) {
    m_fault = IsBusWide(fault.kind) ? fault : Fault{};
    m_slotOfByte = 0;
}

long Adapter::BaudOf(std::uint8_t sent) { return sent == kResetByte ? kResetBaud : kSlotBaud; }

std::optional<std::uint8_t> Adapter::Exchange(std::uint8_t sent, Clock::time_point now,
                                              std::optional<long> baud) {
    // During slots the master sends only 0x00 and 0xFF (or their 6-bit forms), so 0xF0 can
    // only be the reset pulse at 9600 baud; every other byte is a slot.
    if (sent == kResetByte && baud && *baud != kResetBaud) {
        ++m_offSpeedResets;
        if (!LongEnoughForReset(*baud)) return TooShortReset(*baud);
    }
    if (sent == kResetByte) {
        const std::optional<std::uint8_t> echo = ResetPulse(now);
        const bool presence = echo && *echo != kResetByte;
        Log("reset", sent, echo, presence ? "presence" : "no presence");
        return echo;
    }
    bool line = true;
    const std::optional<std::uint8_t> echo = TimeSlot(sent, now, line);
    Log("slot", sent, echo,
        std::string("bit=") + ((sent & kSlotBit) ? "1" : "0") + " line=" + (line ? "1" : "0") +
            " sensor=" + m_bus.PhaseNames());
    return echo;
}

std::optional<std::uint8_t> Adapter::ResetPulse(Clock::time_point now) {
    ++m_resets;
    m_slotOfByte = 0;
    switch (m_fault.kind) {
        case FaultKind::NoEcho:
            return std::nullopt;
        case FaultKind::HeldLow:
            return kHeldLowEcho;
        case FaultKind::EmptyBus:
            return kResetByte;
        default:
            return m_bus.Reset(now) ? kPresenceEcho : kResetByte;
    }
}

// A pulse too short for a reset: no device answers, the sensor's state stays as it was.
std::optional<std::uint8_t> Adapter::TooShortReset(long baud) {
    std::optional<std::uint8_t> echo = kResetByte;
    if (m_fault.kind == FaultKind::NoEcho) echo = std::nullopt;
    if (m_fault.kind == FaultKind::HeldLow) echo = kHeldLowEcho;
    Log("reset", kResetByte, echo, "too short at " + std::to_string(baud) + " baud, no reset");
    return echo;
}

std::optional<std::uint8_t> Adapter::TimeSlot(std::uint8_t sent, Clock::time_point now,
                                              bool& line) {
    ++m_slots;
    const bool masterBit = (sent & kSlotBit) != 0;
    switch (m_fault.kind) {
        case FaultKind::NoEcho:
            line = masterBit;
            return std::nullopt;
        case FaultKind::HeldLow:
            line = false;
            return kHeldLowEcho;
        case FaultKind::EmptyBus:
            line = masterBit;
            return sent;
        default:
            break;
    }
    line = m_bus.Slot(masterBit, now);
    std::uint8_t echo = line ? sent : static_cast<std::uint8_t>(sent & ~kSlotBit);
    if (m_fault.kind == FaultKind::LostEcho) {
        // The master sends all eight slots of a byte whatever their echoes, so a byte is
        // eight slots counted from a reset.
        const bool lost = ++m_slotOfByte == m_fault.value;
        if (m_slotOfByte == kSlotsPerByte) m_slotOfByte = 0;
        if (lost) return std::nullopt;
    }
    if (m_fault.kind == FaultKind::Noise &&
        std::uniform_int_distribution<int>(0, kPerMille - 1)(m_random) < m_fault.value) {
        echo ^= kSlotBit;
    }
    return echo;
}

void Adapter::Log(const char* kind, std::uint8_t sent, std::optional<std::uint8_t> echo,
                  const std::string& detail) {
    if (m_log == nullptr) return;
    *m_log << kind << " sent=" << Hex(sent) << " echo=" << (echo ? Hex(*echo) : "none") << ' '
           << detail << '\n';
    m_log->flush();
}

}  // namespace qm52::owsim
