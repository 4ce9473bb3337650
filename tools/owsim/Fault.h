// SPDX-License-Identifier: GPL-3.0-or-later
// The faults owsim injects. Some are the bus's or the adapter's and touch every exchange;
// the others belong to one device.
#pragma once

namespace qm52::owsim {

enum class FaultKind {
    None,
    // Bus-wide: the adapter or the line.
    NoEcho,
    EmptyBus,
    HeldLow,
    LostEcho,
    Noise,
    // One device's.
    Crc,
    BadFamily,
    BrownOut,
    RomCrc,
};

struct Fault {
    FaultKind kind = FaultKind::None;
    int value = 0;  // N of crc, brownout and romcrc, k of lostecho, the rate in per mille of noise
};

constexpr bool IsBusWide(FaultKind kind) {
    return kind == FaultKind::NoEcho || kind == FaultKind::EmptyBus || kind == FaultKind::HeldLow ||
           kind == FaultKind::LostEcho || kind == FaultKind::Noise;
}

}  // namespace qm52::owsim
