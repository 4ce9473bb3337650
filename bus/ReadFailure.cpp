// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/ReadFailure.h"

namespace qm52::bus {

// Turns a reset's echo into a failure code and a failure code into a short phrase. Both are plain
// switches that keep no state and cannot fail, and the phrases are string literals, so callers may
// hold the pointers for as long as they like.
ReadFailure ResetFailure(ResetEcho echo) {
    switch (echo) {
        case ResetEcho::Presence:
            return ReadFailure::None;
        case ResetEcho::Empty:
            return ReadFailure::NoPresence;
        case ResetEcho::Short:
            return ReadFailure::BusShort;
        case ResetEcho::None:
            // Leaves the switch to share the return below with values outside the enumerators, so
            // an unexpected echo never passes as presence.
            break;
    }
    return ReadFailure::NoEcho;
}

const char* ReadFailureText(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::None:
            return "no failure";
        case ReadFailure::NoEcho:
            return "no echo from the adapter";
        case ReadFailure::BusShort:
            return "bus short";
        case ReadFailure::NoPresence:
            return "no presence pulse";
        case ReadFailure::LostEcho:
            return "echo lost";
        case ReadFailure::Crc:
            return "CRC error";
        case ReadFailure::NotASensor:
            return "no sensor (family 00)";
        case ReadFailure::PowerOnValue:
            return "power-on value, no conversion";
        case ReadFailure::ZeroCount:
            return "count per degree 0";
        case ReadFailure::OutOfRange:
            return "value out of range";
        case ReadFailure::Unconfirmed:
            return "value not confirmed";
        case ReadFailure::LineLost:
            return "serial line lost";
        case ReadFailure::SearchEndless:
            return "search did not end (noisy bus or too many devices)";
    }
    // Reached only by a value that has no case above.
    return "unknown failure";
}

}  // namespace qm52::bus
