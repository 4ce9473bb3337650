// SPDX-License-Identifier: GPL-3.0-or-later
// The port's line settings and time-outs, kept in records shaped like the Windows DCB and
// COMMTIMEOUTS (same members, same meanings, same values), and the rules that fill them.
#pragma once

#include <cstdint>

namespace qm52::uartio {

// Line settings: the members, order and sizes of the Windows DCB.
struct Dcb {
    std::uint32_t DCBlength = 0;
    std::uint32_t BaudRate = 0;
    std::uint32_t Flags = 0;  // the bit fields fBinary ... fAbortOnError in one word
    std::uint16_t wReserved = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    std::uint16_t wReserved1 = 0;
};
static_assert(sizeof(Dcb) == 28, "the record keeps the Windows layout");

// Time-outs in milliseconds, in the member order of COMMTIMEOUTS.
struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

// Time-out value that, as the read interval, asks for an immediate return.
inline constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFF;

// Bits and fields of Dcb::Flags.
inline constexpr std::uint32_t kFlagBinary = 0x0001;
inline constexpr std::uint32_t kFlagParity = 0x0002;
inline constexpr std::uint32_t kFlagOutxCtsFlow = 0x0004;
inline constexpr std::uint32_t kFlagOutX = 0x0100;
inline constexpr std::uint32_t kFlagInX = 0x0200;
inline constexpr unsigned kDtrControlShift = 4;
inline constexpr unsigned kRtsControlShift = 12;
inline constexpr std::uint32_t kLineControlMask = 0x3;
// Values of the two-bit DTR and RTS control fields.
inline constexpr std::uint32_t kControlDisable = 0;
inline constexpr std::uint32_t kControlEnable = 1;
inline constexpr std::uint32_t kControlHandshake = 2;
inline constexpr std::uint32_t kFlagDtrEnable = kControlEnable << kDtrControlShift;  // 0x0010
inline constexpr std::uint32_t kFlagRtsEnable = kControlEnable << kRtsControlShift;  // 0x1000
inline constexpr std::uint32_t kFlagRtsHandshake = kControlHandshake << kRtsControlShift;

inline std::uint32_t DtrControl(std::uint32_t flags) {
    return (flags >> kDtrControlShift) & kLineControlMask;
}
inline std::uint32_t RtsControl(std::uint32_t flags) {
    return (flags >> kRtsControlShift) & kLineControlMask;
}

// The whole flag word that SetModCOM writes: binary mode, every flow control and check off,
// DTR and RTS each enabled when requested, otherwise disabled. SetCOM is (false, false).
inline constexpr std::uint32_t LineFlagWord(bool dtr, bool rts) {
    return kFlagBinary | (dtr ? kFlagDtrEnable : 0) | (rts ? kFlagRtsEnable : 0);
}

// Overwrites the five members that SetCOM and SetModCOM change; the rest keeps what the
// port reported when it was opened.
inline void StoreLineSettings(Dcb& dcb, std::uint32_t baudRate, std::uint8_t byteSize,
                              std::uint8_t parity, std::uint8_t stopBits, std::uint32_t flags) {
    dcb.BaudRate = baudRate;
    dcb.Flags = flags;
    dcb.ByteSize = byteSize;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
}

}  // namespace qm52::uartio
